// Dropping files on a window: an OLE drag from a window of the driver's own, an X client's drag, and a
// forged WM_DROPFILES.
#include "tests/e2e/driver/Driver.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "core/SystemLibraries.h"
#include "tests/support/FileListData.h"
#include "win32/ControlIds.h"

#include <ole2.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace driver {

namespace {
void sendMouse(DWORD flags, int x = 0, int y = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    SendInput(1, &input, sizeof input);
}
} // namespace

namespace {
LRESULT CALLBACK sourceWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

struct SourceWindow {
    SourceWindow() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = sourceWindowProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "QuillaneTestDragSource";
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        RegisterClassA(&windowClass);
        window =
            CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "drag source", WS_POPUP | WS_VISIBLE,
                            20, 20, 120, 120, nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~SourceWindow() {
        if (window) DestroyWindow(window);
    }
    SourceWindow(const SourceWindow&) = delete;
    SourceWindow& operator=(const SourceWindow&) = delete;
    HWND window = nullptr;
};

// One drag from a fresh source window; the mover thread steers the pointer and answers the boxes.
DragOutcome dragOnce(TestDataObject* data, HWND target, const std::vector<int>& answers) {
    DragOutcome outcome;
    DWORD targetProcess = 0;
    GetWindowThreadProcessId(target, &targetProcess);
    // A program activates its window on its own time: once that has happened it cannot take the front
    // from the source in the middle of the drag.
    if (!bringToForeground(GetAncestor(target, GA_ROOT))) return outcome;
    SourceWindow source;
    if (!source.window) return outcome;
    // Wine gives the button release to the window under the pointer unless the source is in front.
    if (!bringToForeground(source.window)) return outcome;
    const POINT start{80, 80};
    sendMouse(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, start.x, start.y);
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    // The drag loop reads the button from this thread's key state, which follows the input messages as
    // they are taken from the queue: until the press has been taken, a move before it reads as released.
    if (!waitUntil([] { return (GetKeyState(VK_LBUTTON) & 0x8000) != 0; })) return outcome;

    RECT rect{};
    GetWindowRect(target, &rect);
    const POINT goal{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    std::atomic<bool> dropEnded{false};
    TestDropSource dropSource;
    std::thread mover([&] {
        const ULONGLONG end = GetTickCount64() + 2 * defaultTimeout;
        // Waits on the mover's thread, without pumping messages (the drag loop pumps the driver's thread).
        const auto waitFor = [&](const std::function<bool()>& ready) {
            while (!ready() && !dropEnded && GetTickCount64() < end)
                Sleep(10);
            return ready();
        };
        // Each round of the drag loop asks the source for feedback once, after it has told the target
        // where the pointer is. Two rounds after a move, the second began after the move was made.
        const auto roundsAfterMove = [&] {
            const int seen = dropSource.feedbacks();
            waitFor([&] { return dropSource.feedbacks() >= seen + 2; });
        };
        const auto overTarget = [&](POINT at) {
            DWORD owner = 0;
            GetWindowThreadProcessId(WindowFromPoint(at), &owner);
            return owner == targetProcess;
        };
        // Until the drag loop holds the pointer, a release would go to the window under it and the drag
        // would never see it: on a busy machine the loop starts late.
        waitFor([&] { return dropSource.tracking(); });
        constexpr int steps = 5;
        int looksBeforeEntering = -1;
        for (int step = 1; step <= steps; ++step) {
            const POINT at{start.x + (goal.x - start.x) * step / steps,
                           start.y + (goal.y - start.y) * step / steps};
            if (looksBeforeEntering < 0 && overTarget(at)) looksBeforeEntering = data->looks();
            sendMouse(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, at.x, at.y);
            roundsAfterMove();
        }
        // Released once the target has been entered (it looks at the data then, whether it takes it or
        // not) and the loop has told it the pointer's last place, with the source still in front.
        waitFor([&] { return data->looks() > looksBeforeEntering; });
        if (GetForegroundWindow() != source.window) {
            SetForegroundWindow(source.window);
            waitFor([&] { return GetForegroundWindow() == source.window; });
            roundsAfterMove();
        }
        sendMouse(MOUSEEVENTF_LEFTUP);
        // A release that went elsewhere leaves the loop waiting: end that drag, to be done again.
        if (!waitFor([&] { return dropSource.decided(); })) dropSource.cancel();
        // The drop runs inside DoDragDrop, and a box the target shows there holds it: answer each.
        std::size_t answered = 0;
        while (!dropEnded) {
            std::optional<Box> box = waitForMessageBox(targetProcess, 100);
            if (!box) continue;
            answer(box->window, answered < answers.size() ? answers[answered] : IDOK);
            ++answered;
            outcome.boxes.push_back(*box);
            while (!dropEnded && IsWindow(box->window) && IsWindowVisible(box->window))
                Sleep(10);
        }
    });
    DWORD effect = DROPEFFECT_NONE;
    outcome.result = DoDragDrop(data, &dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    outcome.effect = effect;
    dropEnded = true;
    mover.join();
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) sendMouse(MOUSEEVENTF_LEFTUP);
    return outcome;
}
} // namespace

DragOutcome dragAndDrop(TestDataObject* data, HWND target, const std::vector<int>& answers) {
    DragOutcome outcome;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        outcome = dragOnce(data, target, answers);
        // A cancelled drag has told the target to leave: nothing was dropped, so it can be done again.
        if (outcome.result != DRAGDROP_S_CANCEL && outcome.result != E_UNEXPECTED) break;
        std::fprintf(stderr, "driver: drag %d ended with 0x%08lX; dragging again\n", attempt,
                     static_cast<unsigned long>(outcome.result));
    }
    return outcome;
}

namespace {
// A message box of the process, shown or not yet shown: one that exists once the thread has caught up
// with its messages is the one whose loop it runs.
HWND existingMessageBoxOf(DWORD processId) {
    std::pair<DWORD, HWND> search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) WINAPI -> BOOL {
            auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s->first || !hasClass(window, "#32770") || !isMessageBox(window)) return TRUE;
            s->second = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// Answers the boxes of a drop in order, with the next of `answers` (IDOK once they have run out).
class DropBoxAnswerer {
  public:
    DropBoxAnswerer(DWORD processId, const std::vector<int>& answers)
        : processId_(processId), answers_(answers) {}
    // Answers `box` once it shows, and waits until it has gone: false when it neither showed nor went.
    bool answerWhenShown(HWND box) {
        if (!waitUntil([&] { return !IsWindow(box) || IsWindowVisible(box); })) return false;
        if (!IsWindow(box)) return true;
        char text[4096] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        boxes_.push_back(Box{box, text, windowTextOf(box)});
        answer(box, boxes_.size() <= answers_.size() ? answers_[boxes_.size() - 1] : IDOK);
        // Destroyed, not only hidden: the box's loop has ended, and the thread goes on with the handler.
        return waitUntil([&] { return !IsWindow(box); });
    }
    void answerAnyShown() {
        if (HWND box = findWindowOf(processId_, "#32770", isMessageBox)) answerWhenShown(box);
    }
    std::vector<Box> boxes() const { return boxes_; }

  private:
    DWORD processId_;
    const std::vector<int>& answers_;
    std::vector<Box> boxes_;
};

// The Unix name of a file under Wine, in the Unix system's bytes; empty when it has none.
Text unixPathOf(const Text& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    static const auto toUnix =
        systemFunction<ToUnix>(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!toUnix) return Text();
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    WideText wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    char* unix = toUnix(wide.c_str());
    if (!unix) return Text();
    const Text result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

WideText wideFromUtf8(const Text& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    WideText wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.pop_back();
    return wide;
}

// Runs the X client that drags `paths` to `at` and drops them there, answering the target's boxes until
// it has ended. Wine starts a Unix program from CreateProcess but hands back no handle to wait on: the
// client writes its verdict into a file once it is done, and a failed drop is reported.
void runXClientDrop(POINT at, const std::vector<Text>& paths, DropBoxAnswerer& boxes) {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const Text client = HostsPaths::runDirectoryOf(module) + "\\xdnd-drop";
    char folder[MAX_PATH] = {}, base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    if (!GetTempFileNameA(folder, "xdd", 0, base)) return;
    const Text list = Text(base) + ".list", result = Text(base) + ".result";
    Bytes names;
    for (const Text& path : paths) {
        const Text unix = unixPathOf(path);
        if (unix.empty()) std::fprintf(stderr, "driver: %s has no Unix name\n", path.c_str());
        names.insert(names.end(), unix.begin(), unix.end());
        names.push_back('\0');
    }
    const bool written = FileIo::writeAll(list, names);
    const Text unixList = unixPathOf(list), unixResult = unixPathOf(result);
    const auto quoted = [](const WideText& argument) { return L"\"" + argument + L"\""; };
    WideText commandLine = quoted(wideFromUtf8(client)) + L" --result " + quoted(wideFromUtf8(unixResult)) +
                           L" --files " + quoted(wideFromUtf8(unixList)) + L" " + std::to_wstring(at.x) +
                           L" " + std::to_wstring(at.y);
    const WideText clientWide = wideFromUtf8(client);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!written || unixList.empty() || unixResult.empty() ||
        !CreateProcessW(clientWide.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        std::fprintf(stderr, "driver: the X client %s could not be started (error %lu)\n", client.c_str(),
                     static_cast<unsigned long>(GetLastError()));
    } else {
        // A Windows process would come with handles; a Unix one comes with none, which closes nothing.
        if (info.hThread) CloseHandle(info.hThread);
        if (info.hProcess) CloseHandle(info.hProcess);
        // Its own waits are bounded; this one bounds a client that never ran.
        const bool ended = waitUntil(
            [&] {
                boxes.answerAnyShown();
                return FileIo::getAttributes(result) >= 0;
            },
            4 * defaultTimeout);
        const Bytes said = ended ? FileIo::readBytes(result).bytes : Bytes();
        Text verdict = ended ? Text(said.begin(), said.end()) : Text("no verdict from the X client");
        while (!verdict.empty() && verdict.back() == '\n')
            verdict.pop_back();
        if (verdict.rfind("0 ", 0) != 0) std::fprintf(stderr, "driver: X drop: %s\n", verdict.c_str());
    }
    for (const Text& file : {Text(base), list, result})
        DeleteFileA(file.c_str());
}
} // namespace

std::vector<Box> dropFromXClient(HWND target, const std::vector<Text>& paths,
                                 const std::vector<int>& answers) {
    DWORD processId = 0;
    GetWindowThreadProcessId(target, &processId);
    DropBoxAnswerer boxes(processId, answers);
    RECT rect{};
    GetWindowRect(target, &rect);
    runXClientDrop(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, paths, boxes);

    // The drop is now posted to the window. Posted messages are taken in turn: a mark posted behind it has
    // been read once the list box holds it, and by then the drop is handled, or its handler runs a box's
    // loop. The mark is the list box's anchor, which a single-selection list keeps but never uses; it
    // moves between the first two entries.
    HWND marked =
        findChild(GetAncestor(target, GA_ROOT), [](HWND child) { return hasClass(child, "ListBox"); });
    if (!marked) {
        std::fprintf(stderr, "driver: no list box to mark the drop's end with\n");
        return boxes.boxes();
    }
    const auto anchor = [&] {
        DWORD_PTR value = static_cast<DWORD_PTR>(LB_ERR);
        SendMessageTimeoutA(marked, LB_GETANCHORINDEX, 0, 0, SMTO_NORMAL, defaultTimeout, &value);
        return static_cast<LRESULT>(value);
    };
    const WPARAM mark = anchor() == 1 ? 0 : 1;
    PostMessageA(marked, LB_SETANCHORINDEX, mark, 0);
    if (!waitUntil([&] { return anchor() == static_cast<LRESULT>(mark); })) {
        std::fprintf(stderr, "driver: the window did not take the mark behind the drop\n");
        return boxes.boxes();
    }
    // Caught up: a box that exists now is one the drop's handler waits in. Once it has been answered, a
    // message sent to the window is answered in the handler's next box, or after the handler has ended.
    while (HWND box = existingMessageBoxOf(processId)) {
        if (!boxes.answerWhenShown(box)) break;
        const ULONG_PTR caughtUp = sendWithoutWaiting(target, WM_NULL, 0);
        if (!caughtUp || !waitUntil([&] { return hasReplied(caughtUp); })) break;
    }
    return boxes.boxes();
}

std::vector<Box> forgeDropMessage(HWND target, const std::vector<Text>& paths) {
    std::vector<Box> boxes;
    DWORD processId = 0;
    GetWindowThreadProcessId(target, &processId);
    const UniqueHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId));
    const std::vector<char> block = dropFilesBlock(paths);
    // Pages of the target's, which no handle names.
    void* remote = process ? VirtualAllocEx(process.get(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                            PAGE_READWRITE)
                           : nullptr;
    if (!remote || !WriteProcessMemory(process.get(), remote, block.data(), block.size(), nullptr)) {
        std::fprintf(stderr, "driver: the file list could not be written into process %lu\n",
                     static_cast<unsigned long>(processId));
        return boxes;
    }
    const ULONG_PTR drop = sendWithoutWaiting(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote));
    if (!drop) return boxes;
    const auto handled = [&] { return hasReplied(drop); };
    while (!handled()) {
        HWND box = nullptr;
        if (!waitUntil([&] { return handled() || (box = findWindowOf(processId, "#32770", isMessageBox)); }))
            break;
        if (!box) continue;
        char text[4096] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        boxes.push_back(Box{box, text, windowTextOf(box)});
        answer(box, IDOK);
        waitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    }
    return boxes;
}

} // namespace driver
