// Finding another process's windows and controls, and reading them.
#include "tests/e2e/driver/Driver.h"

#include <string>

namespace driver {

namespace {
// Carries findWindowOf's arguments through the single LPARAM of EnumWindows and the answer back in
// `found`. `match` points at the caller's function, which stays alive because EnumWindows returns
// only after its last callback.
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
    // TRUE asks for the next window. Hidden windows are passed over, so a dialog that exists but
    // is not yet shown is not found before it appears.
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    if (search->className && !hasClass(window, search->className)) return TRUE;
    // An empty std::function tests false and accepts the window; calling it would throw
    // std::bad_function_call.
    if (*search->match && !(*search->match)(window)) return TRUE;
    search->found = window;
    return FALSE;
}
} // namespace

HWND findWindowOf(DWORD processId, const char* className, const std::function<bool(HWND)>& match) {
    WindowSearch search{processId, className, &match, nullptr};
    // The return value says nothing here: EnumWindows also gives FALSE when the callback stops it
    // on a find.
    EnumWindows(considerWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND waitForWindowOf(DWORD processId, const char* className, const std::function<bool(HWND)>& match,
                     DWORD timeoutMs) {
    HWND found = nullptr;
    // The predicate stores each poll's result, so `found` is the matching window, or null after a
    // timeout.
    waitUntil([&] { return (found = findWindowOf(processId, className, match)) != nullptr; }, timeoutMs);
    return found;
}

bool hasClass(HWND window, const char* className) {
    char name[64] = {};
    // GetClassNameA gives 0 for a window that has gone, which counts as no match. The comparison
    // ignores case: "Edit" equals "EDIT".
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

// GetDlgItem sees direct children only; this search goes through descendants at every depth.
HWND findControl(HWND top, int id) {
    return findChild(top, [id](HWND child) { return GetDlgCtrlID(child) == id; });
}

// For another process's window GetWindowTextA reads the stored caption and sends no WM_GETTEXT, so
// the content of an edit control needs editTextOf.
Text windowTextOf(HWND window) {
    char text[4096] = {};
    const int length = GetWindowTextA(window, text, sizeof text);
    return Text(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

Text editTextOf(HWND edit) {
    const LRESULT length = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    // The extra place is for the terminator, which WM_GETTEXT counts in the buffer size but not in
    // its result: "abc" gives length 3, a buffer of 4 and 3 copied. The announced length may
    // exceed the real one, hence the resize to `got`.
    Text text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT got = SendMessageA(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(got));
    return text;
}

WideText editCharactersOf(HWND edit) {
    // Asked in UTF-16: the A messages would give the ANSI code page's bytes, '?' for what it lacks.
    const LRESULT length = SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0);
    WideText text(static_cast<std::size_t>(length) + 1, L'\0');
    // The size is in UTF-16 units here, not bytes.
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
    // LB_ERR is negative, so a failed count yields an empty vector.
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring wide(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, L'\0');
        const LRESULT got =
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide.data()));
        // An unreadable entry becomes an empty text instead of being left out, so positions in the
        // vector stay the list's own indices.
        wide.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        Text text(wide.size() * 2 + 1, '\0');
        const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                              text.data(), static_cast<int>(text.size()), nullptr, nullptr);
        // With an explicit length no terminator is written, and an empty entry converts to 0
        // bytes.
        text.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
        entries.push_back(text);
    }
    return entries;
}

int listSelection(HWND list) {
    const LRESULT selection = SendMessageA(list, LB_GETCURSEL, 0, 0);
    return selection == LB_ERR ? -1 : static_cast<int>(selection);
}

// The rectangle is in the list's client coordinates, the ones clickListEntry's mouse messages
// take.
RECT listEntryRect(HWND list, int index) {
    RECT rect{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return rect;
}

void clickListEntry(HWND list, int index) {
    const RECT rect = listEntryRect(list, index);
    // A rectangle from (0, 32) to (200, 48) gives the point (100, 40).
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Posted, so this returns before the list has handled the click, even if the selection handler
    // opens a dialog; callers must wait for the effect.
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
}

bool hasStyle(HWND window, LONG style) {
    // Requires every bit of `style`: WS_CAPTION is two bits, and a window with only WS_BORDER of
    // them fails.
    return (GetWindowLongA(window, GWL_STYLE) & style) == style;
}

HWND focusOf(HWND window) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless cbSize is set first. GetFocus would not do, as it knows only
    // the calling thread's queue.
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

} // namespace driver
