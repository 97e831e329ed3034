// Message boxes, the prompt, the Open dialog and the menus of another process (or of this one).
#include "tests/e2e/driver/Driver.h"

#include "win32/ControlIds.h"

namespace driver {

// The Find and Replace dialogs label their boxes with statics of 0xFFFF too, but a message box has no box
// to type into.
bool isMessageBox(HWND window) {
    return GetDlgItem(window, 0xFFFF) != nullptr && !FindWindowExA(window, nullptr, "Edit", nullptr);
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

namespace {
// Their labels, like a message box's text, are statics of the identifier 0xFFFF.
std::function<bool(HWND)> isFindDialog(bool replace) {
    return [replace](HWND dialog) {
        return GetDlgItem(dialog, FindDialogId::what) &&
               GetDlgItem(dialog, replace ? FindDialogId::with : FindDialogId::up);
    };
}
} // namespace

HWND waitForFindDialog(DWORD processId, bool replace, DWORD timeoutMs) {
    return waitForWindowOf(processId, "#32770", isFindDialog(replace), timeoutMs);
}

HWND findFindDialog(DWORD processId, bool replace) {
    return findWindowOf(processId, "#32770", isFindDialog(replace));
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

BoxAnswerer::BoxAnswerer(std::vector<int> answers, std::function<void()> whileFirstUp)
    : thread_([this, answers = std::move(answers), whileFirstUp = std::move(whileFirstUp)] {
          while (!stopping_) {
              const std::optional<Box> box = waitForMessageBox(GetCurrentProcessId(), 50);
              if (!box) continue;
              boxes_.push_back(*box);
              if (boxes_.size() == 1 && whileFirstUp) whileFirstUp();
              answer(box->window, boxes_.size() <= answers.size() ? answers[boxes_.size() - 1] : IDOK);
              waitUntil([&] { return !IsWindow(box->window) || !IsWindowVisible(box->window); });
              ++answered_;
          }
      }) {}

BoxAnswerer::~BoxAnswerer() {
    stop();
}

std::vector<Box> BoxAnswerer::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    return boxes_;
}

} // namespace driver
