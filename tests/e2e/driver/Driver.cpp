#include "tests/e2e/driver/Driver.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "tests/e2e/driver/FileListData.h"
#include "win32/ControlIds.h"

#include <ole2.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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
    // try again a few times, and say so.
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, environment.data(),
                           folder.empty() ? nullptr : folder.c_str(), &startup, &info))
            break;
        const DWORD error = GetLastError();
        std::fprintf(stderr, "driver: starting %s failed with error %lu (attempt %d)\n", exe.c_str(),
                     static_cast<unsigned long>(error), attempt);
        if (attempt == 5) return nullptr;
        pause(500);
    }
    const UniqueHandle thread(info.hThread);
    return std::unique_ptr<Program>(new Program(UniqueHandle(info.hProcess), info.dwProcessId));
}

Program::~Program() {
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 5000);
    }
}

HWND Program::mainWindow(DWORD timeoutMs) {
    return waitForWindowOf(processId_, "QuillaneMainWindow", {}, timeoutMs);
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

bool chooseMenuItem(HWND mainWindow, int popup, int item) {
    DWORD processId = 0;
    GetWindowThreadProcessId(mainWindow, &processId);
    PostMessageA(mainWindow, WM_SYSCOMMAND, SC_KEYMENU, 0);
    pause(150);
    for (int i = 0; i < popup; ++i) {
        PostMessageA(mainWindow, WM_KEYDOWN, VK_RIGHT, 0);
        pause(100);
    }
    PostMessageA(mainWindow, WM_KEYDOWN, VK_DOWN, 0);
    HWND menu = openPopupMenu(processId, 5000);
    if (!menu) return false;
    pause(100);
    for (int i = 0; i < item; ++i) {
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        pause(50);
    }
    PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
    return waitUntil([&] { return !IsWindowVisible(menu); }, 5000);
}

HWND openContextMenu(HWND list, POINT at) {
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    return openPopupMenu(processId, 5000);
}

void chooseFromContextMenu(HWND popup, int item) {
    for (int i = 0; i <= item; ++i) {
        PostMessageA(popup, WM_KEYDOWN, VK_DOWN, 0);
        pause(50);
    }
    PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
    waitUntil([&] { return !IsWindowVisible(popup); }, 5000);
}

bool bringToForeground(HWND window) {
    SetForegroundWindow(window);
    // The target handles its activation on its own thread: wait until its focus has settled too.
    return waitUntil(
        [&] {
            HWND focus = focusOf(window);
            return GetForegroundWindow() == window && focus && (focus == window || IsChild(window, focus));
        },
        3000);
}

void pressKey(WORD key, bool shift) {
    if (shift) sendKey(VK_SHIFT, false);
    sendKey(key, false);
    sendKey(key, true);
    if (shift) sendKey(VK_SHIFT, true);
    pause(150);
}

void typeText(const char* letters) {
    for (const char* c = letters; *c; ++c) {
        const WORD key = static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        sendKey(key, false);
        sendKey(key, true);
    }
    pause(200);
}

namespace {
LRESULT CALLBACK sourceWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

DragOutcome dragAndDrop(IDataObject* data, HWND target, const std::function<void()>& whileDropping) {
    DragOutcome outcome;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = sourceWindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QuillaneTestDragSource";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    RegisterClassA(&windowClass);
    HWND source =
        CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "drag source", WS_POPUP | WS_VISIBLE, 20,
                        20, 120, 120, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!source) return outcome;
    // Wine gives the button release to the window under the pointer unless the source is in front.
    bringToForeground(source);
    sendMouse(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, 80, 80);
    pause(100);
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    waitUntil([] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }, 3000);

    RECT rect{};
    GetWindowRect(target, &rect);
    const POINT goal{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    DWORD targetProcess = 0;
    GetWindowThreadProcessId(target, &targetProcess);
    std::atomic<bool> dropEnded{false};
    TestDropSource dropSource;
    // Waits on the mover's thread, without pumping messages (the drag loop pumps the driver's thread).
    const auto waitFor = [](const std::function<bool()>& ready, DWORD timeoutMs) {
        for (const ULONGLONG end = GetTickCount64() + timeoutMs; !ready() && GetTickCount64() < end;)
            Sleep(20);
    };
    std::thread mover([&] {
        // Until the drag loop holds the pointer, a release would go to the window under it and the drag
        // would never see it: on a slow machine the loop starts late.
        waitFor([&] { return dropSource.tracking(); }, 10000);
        Sleep(100);
        for (int step = 1; step <= 20; ++step) {
            sendMouse(MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE, 80 + (goal.x - 80) * step / 20,
                      80 + (goal.y - 80) * step / 20);
            Sleep(40);
        }
        // Released once the target has answered for the pointer's last place, or after a while when it
        // refuses the data.
        waitFor([&] { return dropSource.lastEffect() != DROPEFFECT_NONE; }, 2000);
        Sleep(200);
        sendMouse(MOUSEEVENTF_LEFTUP);
        if (whileDropping) whileDropping();
        // Any further box would block the drop, and with it DoDragDrop, for ever: close it.
        while (!dropEnded) {
            if (auto extra = waitForMessageBox(targetProcess, 200)) answer(extra->window, IDOK);
        }
    });
    DWORD effect = DROPEFFECT_NONE;
    outcome.result = DoDragDrop(data, &dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    outcome.effect = effect;
    dropEnded = true;
    mover.join();
    DestroyWindow(source);
    return outcome;
}

SystemHostsGuard::SystemHostsGuard() {
    existed_ = FileIo::getAttributes(path()) >= 0;
    if (!existed_) return;
    saved_ = FileIo::readAll(path());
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
    FileIo::writeAll(path(), FileIo::bytesFromText(bytes));
}

void SystemHostsGuard::remove() {
    FileIo::setAttributes(path(), 0);
    FileIo::deleteFile(path());
}

} // namespace driver
