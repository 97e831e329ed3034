#include "tests/e2e/driver/Driver.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "core/SystemLibraries.h"
#include "tests/e2e/driver/FileListData.h"
#include "win32/ControlIds.h"

#include <ole2.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace driver {

namespace {
Text& exeSetting() {
    static Text exe;
    return exe;
}

std::vector<char> environmentWith(const std::vector<std::pair<Text, Text>>& overrides) {
    std::vector<char> block;
    LPCH current = GetEnvironmentStringsA();
    for (const char* entry = current; *entry; entry += std::strlen(entry) + 1) {
        const Text text(entry);
        bool replaced = false;
        for (const auto& [name, value] : overrides)
            if (text.size() > name.size() && text[name.size()] == '=' &&
                CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(), static_cast<int>(name.size()),
                               name.c_str(), static_cast<int>(name.size())) == CSTR_EQUAL)
                replaced = true;
        if (!replaced) block.insert(block.end(), text.c_str(), text.c_str() + text.size() + 1);
    }
    FreeEnvironmentStringsA(current);
    for (const auto& [name, value] : overrides) {
        const Text entry = name + "=" + value;
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    block.push_back('\0');
    return block;
}

struct WindowSearch {
    DWORD processId;
    const char* className;
    const std::function<bool(HWND)>* match;
    HWND found;
};

BOOL CALLBACK considerWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (search->className && !hasClass(window, search->className)) return TRUE;
    if (*search->match && !(*search->match)(window)) return TRUE;
    search->found = window;
    return FALSE;
}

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

void sendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

bool isMessageBox(HWND window) {
    return GetDlgItem(window, 0xFFFF) != nullptr;
}
} // namespace

Text exeUnderTest() {
    if (!exeSetting().empty()) return exeSetting();
    const Text fromEnvironment = HostsPaths::environmentValue("QUILLANE_EXE");
    if (!fromEnvironment.empty()) return fromEnvironment;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    return HostsPaths::runDirectoryOf(HostsPaths::runDirectoryOf(module)) + "\\Quillane.exe";
}

void setExeUnderTest(const Text& path) {
    exeSetting() = path;
}

void figure(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("figure: ", stdout);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void pause(DWORD ms) {
    waitUntil([] { return false; }, ms);
}

bool waitUntil(const std::function<bool()>& ready, DWORD timeoutMs, DWORD pollMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (ready()) return true;
        if (GetTickCount64() >= end) return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(pollMs);
    }
}

std::unique_ptr<Program> Program::start(const Text& exe, const std::vector<std::pair<Text, Text>>& overrides,
                                        const Text& arguments) {
    std::vector<char> environment = environmentWith(overrides);
    Text commandLine = "\"" + exe + "\"" + (arguments.empty() ? Text() : " " + arguments);
    const Text folder = HostsPaths::runDirectoryOf(exe);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Right after a process of the same exe was killed, Wine now and then refuses a new one for a moment:
    // try again until it takes it, and say so.
    int attempt = 0;
    const bool started = waitUntil(
        [&] {
            if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup,
                               &info))
                return true;
            std::fprintf(stderr, "driver: starting %s failed with error %lu (attempt %d)\n", exe.c_str(),
                         static_cast<unsigned long>(GetLastError()), ++attempt);
            return false;
        },
        defaultTimeout, 250);
    if (!started) return nullptr;
    const UniqueHandle thread(info.hThread);
    return std::unique_ptr<Program>(new Program(UniqueHandle(info.hProcess), info.dwProcessId));
}

Program::~Program() {
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 1);
        // Gone before the next test starts another copy.
        WaitForSingleObject(process_.get(), 60000);
    }
}

HWND Program::mainWindow(DWORD timeoutMs) {
    return waitForWindowOf(processId_, mainWindowClass, {}, timeoutMs);
}

bool Program::kill(UINT exitCode) {
    TerminateProcess(process_.get(), exitCode);
    return waitForExit(60000).has_value();
}

std::optional<DWORD> Program::waitForExit(DWORD timeoutMs) {
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

HWND findWindowOf(DWORD processId, const char* className, const std::function<bool(HWND)>& match) {
    WindowSearch search{processId, className, &match, nullptr};
    EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND waitForWindowOf(DWORD processId, const char* className, const std::function<bool(HWND)>& match,
                     DWORD timeoutMs) {
    HWND found = nullptr;
    waitUntil([&] { return (found = findWindowOf(processId, className, match)) != nullptr; }, timeoutMs);
    return found;
}

bool hasClass(HWND window, const char* className) {
    char name[64] = {};
    return GetClassNameA(window, name, sizeof name) && lstrcmpiA(name, className) == 0;
}

HWND findChild(HWND top, const std::function<bool(HWND)>& match) {
    std::pair<const std::function<bool(HWND)>*, HWND> search{&match, nullptr};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM parameter) WINAPI -> BOOL {
            auto* s = reinterpret_cast<std::pair<const std::function<bool(HWND)>*, HWND>*>(parameter);
            if (!(*s->first)(child)) return TRUE;
            s->second = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

HWND findControl(HWND top, int id) {
    return findChild(top, [id](HWND child) { return GetDlgCtrlID(child) == id; });
}

Text windowTextOf(HWND window) {
    char text[4096] = {};
    const int length = GetWindowTextA(window, text, sizeof text);
    return Text(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

Text editTextOf(HWND edit) {
    const LRESULT length = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    Text text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT got = SendMessageA(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

WideText editCharactersOf(HWND edit) {
    // Asked in UTF-16: the A messages would give the ANSI code page's bytes, '?' for what it lacks.
    const LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    WideText text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

void setEditText(HWND edit, const Text& text) {
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::vector<Text> listEntries(HWND list) {
    // LB_GETTEXT of another process comes back in UTF-16 whichever function sends it (Wine).
    std::vector<Text> entries;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring wide(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, L'\0');
        const LRESULT got =
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide.data()));
        wide.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        Text text(wide.size() * 2 + 1, '\0');
        const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                              text.data(), static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
        entries.push_back(text);
    }
    return entries;
}

int listSelection(HWND list) {
    const LRESULT selection = SendMessageA(list, LB_GETCURSEL, 0, 0);
    return selection == LB_ERR ? -1 : static_cast<int>(selection);
}

RECT listEntryRect(HWND list, int index) {
    RECT rect{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return rect;
}

void clickListEntry(HWND list, int index) {
    const RECT rect = listEntryRect(list, index);
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
}

bool hasStyle(HWND window, LONG style) {
    return (GetWindowLongA(window, GWL_STYLE) & style) == style;
}

HWND focusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

std::optional<Box> waitForMessageBox(DWORD processId, DWORD timeoutMs) {
    HWND box = waitForWindowOf(processId, "#32770", isMessageBox, timeoutMs);
    if (!box) return std::nullopt;
    char text[4096] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return Box{box, text, windowTextOf(box)};
}

bool noMessageBoxFor(DWORD processId, DWORD ms) {
    // The time counts from when the UI thread has finished what it was doing: a box it is about to show
    // is up at the latest in the modal loop that answers this message.
    if (HWND main = findWindowOf(processId, mainWindowClass)) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, defaultTimeout, &ignored);
    }
    return !waitForMessageBox(processId, ms);
}

void answer(HWND box, int button) {
    PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
}

std::optional<Box> answerNextBox(DWORD processId, int button, DWORD timeoutMs) {
    std::optional<Box> box = waitForMessageBox(processId, timeoutMs);
    if (!box) return box;
    answer(box->window, button);
    // Gone before the next step, so that a later wait does not find the same box again.
    waitUntil([&] { return !IsWindow(box->window) || !IsWindowVisible(box->window); });
    return box;
}

namespace {
// Messages sent without waiting are numbered; replies come in the order they were sent. A reply may
// arrive after its wait has given up (a box came first), so it leaves its number here rather than in the
// waiting frame.
ULONG_PTR lastReply = 0;
void CALLBACK replied(HWND, UINT, ULONG_PTR number, LRESULT) {
    lastReply = number;
}

// Sends `message` and returns at once: the number that hasReplied takes, 0 when it could not be sent. The
// reply comes once the window's handler has returned; a box or dialog it shows runs its own loop first.
ULONG_PTR sendWithoutWaiting(HWND window, UINT message, WPARAM wParam) {
    static ULONG_PTR sent = 0;
    const ULONG_PTR number = ++sent;
    return SendMessageCallbackA(window, message, wParam, 0, replied, number) ? number : 0;
}

bool hasReplied(ULONG_PTR number) {
    return lastReply >= number;
}
} // namespace

bool clickAndWait(HWND button, DWORD timeoutMs) {
    DWORD processId = 0;
    GetWindowThreadProcessId(button, &processId);
    // The button sends its notification to the parent inside BM_CLICK.
    const ULONG_PTR click = sendWithoutWaiting(button, BM_CLICK, 0);
    if (!click) return false;
    const auto handled = [&] { return hasReplied(click); };
    waitUntil([&] { return handled() || findWindowOf(processId, "#32770"); }, timeoutMs);
    return handled();
}

HWND waitForPrompt(DWORD processId, DWORD timeoutMs) {
    return waitForWindowOf(
        processId, "#32770",
        [](HWND dialog) { return !isMessageBox(dialog) && GetDlgItem(dialog, PromptId::input); }, timeoutMs);
}

HWND openDialogFileNameBox(HWND dialog) {
    HWND box = findControl(dialog, 0x47C);         // cmb13
    return box ? box : findControl(dialog, 0x480); // edt1
}

HWND waitForOpenDialog(DWORD processId, DWORD timeoutMs) {
    return waitForWindowOf(
        processId, "#32770", [](HWND dialog) { return openDialogFileNameBox(dialog) != nullptr; }, timeoutMs);
}

HWND openPopupMenu(DWORD processId, DWORD timeoutMs) {
    return waitForWindowOf(processId, "#32768", {}, timeoutMs);
}

namespace {
// The thread runs a menu loop (Wine sets this with the loop's capture and clears it when the loop ends).
bool inMenuMode(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) && (info.flags & GUI_INMENUMODE);
}

// Posts the keys that choose item `item` (from 0) of an open popup, and waits until the menu loop has
// ended. Posted messages reach the loop in their order, so the keys need no pauses between them.
bool chooseFromPopup(HWND popup, int downs) {
    const DWORD thread = GetWindowThreadProcessId(popup, nullptr);
    for (int i = 0; i < downs; ++i)
        PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
    return waitUntil([&] { return !IsWindowVisible(popup) && !inMenuMode(thread); });
}
} // namespace

bool chooseMenuItem(HWND mainWindow, int popup, int item) {
    DWORD processId = 0;
    const DWORD thread = GetWindowThreadProcessId(mainWindow, &processId);
    PostMessageA(mainWindow, WM_SYSCOMMAND, SC_KEYMENU, 0);
    // The keys below are read by the menu loop, which picks the first menu of the bar when it starts.
    if (!waitUntil([&] { return inMenuMode(thread); })) return false;
    for (int i = 0; i < popup; ++i)
        PostMessageA(mainWindow, WM_KEYDOWN, VK_RIGHT, 0);
    PostMessageA(mainWindow, WM_KEYDOWN, VK_DOWN, 0);
    HWND menu = openPopupMenu(processId);
    return menu && chooseFromPopup(menu, item); // the popup opens with its first item selected
}

HWND openContextMenu(HWND list, POINT at) {
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    return openPopupMenu(processId);
}

void chooseFromContextMenu(HWND popup, int item) {
    chooseFromPopup(popup, item + 1);
}

bool bringToForeground(HWND window) {
    // The target handles its activation on its own thread: wait until its focus has settled too.
    return waitUntil([&] {
        if (GetForegroundWindow() != window) SetForegroundWindow(window);
        HWND focus = focusOf(window);
        return GetForegroundWindow() == window && focus && (focus == window || IsChild(window, focus));
    });
}

// The key events queue in order behind each other; callers wait for the effect they need.
void pressKey(WORD key, bool shift) {
    if (shift) sendKey(VK_SHIFT, false);
    sendKey(key, false);
    sendKey(key, true);
    if (shift) sendKey(VK_SHIFT, true);
}

void typeText(const char* letters) {
    for (const char* c = letters; *c; ++c) {
        const WORD key = static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        sendKey(key, false);
        sendKey(key, true);
    }
}

void typeCharacters(const WideText& text) {
    for (const wchar_t unit : text) {
        INPUT input[2]{};
        for (INPUT& event : input) {
            event.type = INPUT_KEYBOARD;
            event.ki.wScan = static_cast<WORD>(unit);
            event.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
}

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
class BoxAnswerer {
  public:
    BoxAnswerer(DWORD processId, const std::vector<int>& answers)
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
void runXClientDrop(POINT at, const std::vector<Text>& paths, BoxAnswerer& boxes) {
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
    BoxAnswerer boxes(processId, answers);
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

DWORD integrityLevelOf(DWORD processId) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE raw = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, &raw)) return 0;
    const UniqueHandle token(raw);
    std::vector<DWORD_PTR> buffer(64);
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(),
                             static_cast<DWORD>(buffer.size() * sizeof(DWORD_PTR)), &size))
        return 0;
    const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
}

SystemHostsGuard::SystemHostsGuard() {
    existed_ = FileIo::getAttributes(path()) >= 0;
    if (!existed_) return;
    saved_ = FileIo::readBytes(path()).bytes;
    // Restored under its own spelling, which a removal in between would otherwise lose.
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle search(FindFirstFileA(path().c_str(), &entry));
    if (search) savedPath_ = HostsPaths::runDirectoryOf(path()) + "\\" + entry.cFileName;
}

SystemHostsGuard::~SystemHostsGuard() {
    FileIo::setAttributes(path(), 0);
    FileIo::deleteFile(path());
    if (existed_) FileIo::writeAll(savedPath_.empty() ? path() : savedPath_, saved_);
}

Text SystemHostsGuard::path() {
    return HostsPaths::systemHostsReadPath();
}

void SystemHostsGuard::write(const Text& bytes) {
    FileIo::setAttributes(path(), 0);
    FileIo::writeAll(path(), Bytes(bytes.begin(), bytes.end()));
}

void SystemHostsGuard::remove() {
    FileIo::setAttributes(path(), 0);
    FileIo::deleteFile(path());
}

} // namespace driver
