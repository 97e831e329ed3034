#include "win32/MainWindow.h"

#include "core/BuiltinTexts.h"
#include "core/TextEncoding.h"
#include "win32/ControlIds.h"
#include "win32/DropFiles.h"
#include "win32/TabRing.h"
#include "win32/WindowText.h"

#include <commctrl.h>
#include <shellapi.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace {
// Wakes the UI thread to append the queued profile names; sent to the main window so that a worker's
// append is one round trip to the UI thread. It carries nothing: from any sender it only appends what the
// program itself has queued.
constexpr UINT appendEntriesMessage = WM_APP + 1;
// Reports, once the reaction under way has ended, that the editor did not take its whole text. From any
// other sender it reports nothing: only a failure the feed itself met is due.
constexpr UINT reportPartialEditorMessage = WM_APP + 2;
constexpr char editorCaption[] = "hosts";

// Counts itself in `count` while it lives.
class ScopedCount {
  public:
    explicit ScopedCount(std::atomic<int>& count) : count_(count) { ++count_; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;
    ~ScopedCount() { --count_; }

  private:
    std::atomic<int>& count_;
};

// Whether `reaction` ran to its end; false when memory ran out in it. No exception may cross the system's
// code that called the window: it would end the process.
template <class Reaction> bool ranWithinMemory(Reaction&& reaction) {
    try {
        reaction();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}
} // namespace

namespace {

constexpr int windowWidth = 661;
constexpr int windowHeight = 484;
constexpr UINT_PTR subclassId = 1;

struct MenuRow {
    int level;
    const char* text;
    int command; // 0 for a popup
    bool hidden;
};

// The form's menu tree: level 0 is the menu bar, the hidden entry's items form the list's context menu.
constexpr MenuRow menuTree[] = {
    {0, "常用操作", 0, false},
    {1, "保存", CommandId::save, false},
    {1, "导入hosts", CommandId::importHosts, false},
    {1, "导入到自定hosts表", CommandId::importIntoProfiles, false},
    {1, "退出", CommandId::exit, false},
    {0, "持续运营计划 - 推荐", 0, false},
    {1, "Kalvex", CommandId::makerTool, false},
    {1, "暴风影音", CommandId::videoPlayer, false},
    {0, "帮助", 0, false},
    {1, "使用方式", CommandId::usage, false},
    {1, "关于", CommandId::about, false},
    {0, "自定Hosts表菜单", 0, true},
    {1, "删除", CommandId::deleteProfile, false},
    {1, "新建", CommandId::newProfile, false},
};

// One popup per visible level-0 row; the hidden row and its items stay off the bar.
UniqueMenu buildMenuBar() {
    UniqueMenu bar(CreateMenu());
    if (!bar) return bar;
    HMENU popup = nullptr;
    bool skipping = false;
    for (const MenuRow& row : menuTree) {
        if (row.level == 0) {
            skipping = row.hidden;
            popup = nullptr;
            if (skipping) continue;
            UniqueMenu created(CreatePopupMenu());
            if (!created || !AppendMenuA(bar.get(), MF_POPUP | MF_STRING,
                                         reinterpret_cast<UINT_PTR>(created.get()), row.text))
                return UniqueMenu();
            popup = created.release(); // the bar destroys it from now on
        } else if (!skipping && popup) {
            AppendMenuA(popup, MF_STRING, static_cast<UINT_PTR>(row.command), row.text);
        }
    }
    return bar;
}

// The items under the hidden row, in order: the profile list's context menu.
UniqueMenu buildProfileMenu() {
    UniqueMenu popup(CreatePopupMenu());
    if (!popup) return popup;
    bool inHidden = false;
    for (const MenuRow& row : menuTree) {
        if (row.level == 0)
            inHidden = row.hidden;
        else if (inHidden)
            AppendMenuA(popup.get(), MF_STRING, static_cast<UINT_PTR>(row.command), row.text);
    }
    return popup;
}

bool keyDown(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

template <class Reaction> void MainWindow::guarded(Reaction&& reaction) {
    if (!ranWithinMemory(reaction) && controller_) ranWithinMemory([this] { controller_->onLackOfMemory(); });
}

MainWindow::MainWindow(HINSTANCE instance)
    : instance_(instance), feed_([this](int percent) { guarded([&] { showLoadProgress(percent); }); },
                                 [this] { guarded([&] { endLoad(); }); }, [this] { onPartialEditor(); }) {}

void MainWindow::connect(EditorController& controller, EditorCommands& commands, OfferActions offers,
                         WindowLifecycle lifecycle) {
    controller_ = &controller;
    commands_ = &commands;
    offers_ = std::move(offers);
    lifecycle_ = std::move(lifecycle);
}

HWND MainWindow::createControl(HWND parent, const char* className, const char* text, DWORD style,
                               DWORD extendedStyle, int x, int y, int width, int height, int id) {
    HWND control = CreateWindowExA(extendedStyle, className, text, WS_CHILD | WS_CLIPSIBLINGS | style, x, y,
                                   width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   instance_, nullptr);
    if (control)
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return control;
}

bool MainWindow::createHidden() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = mainWindowClass;
    windowClass.hIcon = LoadIconA(instance_, "DEFAULT_ICON");
    RegisterClassExA(&windowClass); // an earlier registration of the same class serves as well

    UniqueMenu menuBar = buildMenuBar();
    const int x = (GetSystemMetrics(SM_CXSCREEN) - windowWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - windowHeight) / 2;
    CreateWindowExA(0, mainWindowClass, "Quillane",
                    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, x, y, windowWidth,
                    windowHeight, nullptr, menuBar.get(), instance_, this);
    if (!window_) return false;
    menuBar_ = menuBar.release(); // the window destroys its menu

    SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    // Shared icons from the executable's resources: the system frees them.
    auto icon = [this](int size) {
        return reinterpret_cast<LPARAM>(
            LoadImageA(instance_, "DEFAULT_ICON", IMAGE_ICON, size, size, LR_SHARED));
    };
    SendMessageA(window_.get(), WM_SETICON, ICON_BIG, icon(GetSystemMetrics(SM_CXICON)));
    SendMessageA(window_.get(), WM_SETICON, ICON_SMALL, icon(GetSystemMetrics(SM_CXSMICON)));
    RECT frame{};
    GetWindowRect(window_.get(), &frame);
    if (frame.right - frame.left != windowWidth || frame.bottom - frame.top != windowHeight)
        MoveWindow(window_.get(), x, y, windowWidth, windowHeight, FALSE);

    const DWORD pushButton = WS_VISIBLE | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER | WS_TABSTOP;
    const DWORD groupBox = WS_VISIBLE | BS_GROUPBOX | BS_LEFT;
    // In the order of the form; the list and the editor are children of their group boxes, as there.
    saveProfileButton_ = createControl(window_.get(), "BUTTON", "保存自定hosts", pushButton | WS_DISABLED, 0,
                                       5, 303, 130, 39, ControlId::saveProfileButton);
    profileGroup_ = createControl(window_.get(), "BUTTON", "自定hosts表", groupBox, 0, 1, -2, 135, 274,
                                  ControlId::profileGroup);
    profileList_ = createControl(profileGroup_, "LISTBOX", "",
                                 WS_VISIBLE | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT |
                                     WS_VSCROLL | WS_TABSTOP,
                                 WS_EX_CLIENTEDGE, 5, 15, 125, 251, ControlId::profileList);
    manualEditBox_ =
        createControl(window_.get(), "BUTTON", "可以人工修改",
                      WS_VISIBLE | BS_AUTOCHECKBOX | BS_MULTILINE | BS_LEFT | BS_VCENTER | WS_TABSTOP, 0, 17,
                      281, 96, 15, ControlId::manualEditBox);
    saveSystemButton_ = createControl(window_.get(), "BUTTON", "保存到系统", pushButton, 0, 5, 388, 130, 39,
                                      ControlId::saveSystemButton);
    editorGroup_ = createControl(window_.get(), "BUTTON", editorCaption, groupBox, 0, 138, -2, 515, 434,
                                 ControlId::editorGroup);
    // A Unicode control, so that it shows the characters of every encoding a hosts file comes in; its
    // notifications reach the window as any other control's do.
    const Text& initialText = BuiltinTexts::initialEditorText();
    editor_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT",
                        decodeText(initialText.data(), initialText.size(), TextEncoding::Ansi).c_str(),
                        WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL |
                            ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | ES_READONLY,
                        4, 11, 505, 415, editorGroup_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId::editor)), instance_, nullptr);
    if (editor_)
        SendMessageW(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    fillXpButton_ = createControl(window_.get(), "BUTTON", "填入xp默认hosts", pushButton, 0, 5, 345, 130, 39,
                                  ControlId::fillXpButton);
    for (HWND control : {saveProfileButton_, profileGroup_, profileList_, manualEditBox_, saveSystemButton_,
                         editorGroup_, editor_, fillXpButton_})
        if (!control) return false;

    // The standard group box keeps its children's notifications and colour questions to itself.
    SetWindowSubclass(profileGroup_, groupBoxProcedure, subclassId, 0);
    SetWindowSubclass(editorGroup_, groupBoxProcedure, subclassId, 0);
    SetWindowSubclass(profileList_, profileListProcedure, subclassId, reinterpret_cast<DWORD_PTR>(this));

    for (const Text& entry : BuiltinTexts::initialListItems())
        SendMessageA(profileList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    const LRESULT itemHeight = SendMessageA(profileList_, LB_GETITEMHEIGHT, 0, 0);
    SendMessageA(profileList_, LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight + 1, 0));
    SendMessageA(profileList_, LB_SETCURSEL, 0, 0); // sends no LBN_SELCHANGE
    SendMessageA(editor_, EM_LIMITTEXT, 0, 0);
    SendMessageA(editor_, EM_SETSEL, 0, 0);
    SendMessageA(editor_, EM_SCROLLCARET, 0, 0);
    return true;
}

void MainWindow::show() {
    ShowWindow(window_.get(), SW_SHOW);
    SetForegroundWindow(window_.get());
}

void MainWindow::acceptDrops(DropRoute route) {
    WindowDropRouteCalls calls(window_.get(), [this] {
        dropTarget_.reset(FileDropTarget::create(
            [this](const std::vector<Text>& paths) { guarded([&] { onDrop(paths); }); }));
        dropTarget_->registerOn(window_.get()); // a failure only costs the drop support
    });
    dropsByMessage_ = route == DropRoute::DropFilesMessage;
    setUpDropRoute(route, calls);
}

std::vector<HWND> MainWindow::tabRing() const {
    return {fillXpButton_, editor_, saveSystemButton_, manualEditBox_, profileList_, saveProfileButton_};
}

bool MainWindow::preTranslate(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    if (!window_ || (message.hwnd != window_.get() && !IsChild(window_.get(), message.hwnd))) return false;
    return onKey(message.wParam);
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->window_.reset(window);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    LRESULT result = 0;
    self->guarded([&] { result = self->handle(message, wParam, lParam); });
    return result;
}

LRESULT CALLBACK MainWindow::groupBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
        return SendMessageA(GetParent(window), message, wParam, lParam);
    case WM_ERASEBKGND: {
        // A group box paints only its frame and caption and leaves its inside to the parent, which does
        // not paint there because of WS_CLIPCHILDREN.
        RECT inside{};
        GetClientRect(window, &inside);
        FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, groupBoxProcedure, subclassId);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::profileListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                  UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<MainWindow*>(data);
    if (message == WM_RBUTTONDOWN)
        self->guarded([&] { self->onListRightButton(LOWORD(lParam), HIWORD(lParam)); });
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, profileListProcedure, subclassId);
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case appendEntriesMessage:
        appendPendingEntries();
        return 0;
    case reportPartialEditorMessage:
        if (partialEditorDue_ && feed_.partial() && !feed_.running() && controller_) {
            partialEditorDue_ = false;
            controller_->onEditorShowsPart();
        }
        return 0;
    case WM_DROPFILES:
        // Only the route that asked for it takes the message; another sender's handle is not freed here.
        if (!dropsByMessage_) break;
        onDropFilesMessage(reinterpret_cast<HGLOBAL>(wParam));
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
        // The read-only editor asks with WM_CTLCOLORSTATIC: it stays black on white like the editable one.
        if (reinterpret_cast<HWND>(lParam) == editor_ || reinterpret_cast<HWND>(lParam) == profileList_) {
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window_.get(), focus)) focusToRestore_ = focus;
            break;
        }
        if (HIWORD(wParam)) break; // minimised: nothing to focus
        restoreFocus();
        return 0; // the default would give the focus to the window itself
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_CLOSE:
        if (lifecycle_.closing) lifecycle_.closing();
        break; // the default processing destroys the window: the close is never refused
    case WM_QUERYENDSESSION: {
        const LRESULT answer = DefWindowProcA(window_.get(), message, wParam, lParam);
        if (!answer) return answer;
        if (lifecycle_.closing) lifecycle_.closing();
        return TRUE;
    }
    case WM_DESTROY:
        if (dropTarget_) dropTarget_->revoke();
        dropTarget_.reset();
        if (lifecycle_.destroyed) lifecycle_.destroyed();
        return 0;
    case WM_NCDESTROY: {
        HWND window = window_.release(); // gone: nothing left to destroy
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    }
    return DefWindowProcA(window_.get(), message, wParam, lParam);
}

// The first activation gives the focus to 按钮29, later ones back to the control that had it.
void MainWindow::restoreFocus() {
    SetFocus(focusToRestore_ && IsWindow(focusToRestore_) ? focusToRestore_ : fillXpButton_);
}

// The routing table: every event starts exactly one reaction. onCommand takes every control
// notification and menu command, those of the context menu included; the right button in the list, the
// keys and drops follow it. The window's own messages: WM_CLOSE and WM_QUERYENDSESSION go to
// lifecycle.closing, WM_DESTROY to lifecycle.destroyed (handle above).
void MainWindow::onCommand(WORD id, WORD code) {
    if (!controller_ || !commands_) return;
    switch (id) {
    case ControlId::profileList:
        if (code == LBN_SELCHANGE) controller_->onListSelectionChanged();
        return;
    case ControlId::editor:
        if (code == EN_CHANGE && !feed_.writing()) controller_->onEditorTextChanged();
        return;
    case ControlId::manualEditBox:
        if (code == BN_CLICKED) controller_->onManualEditToggled();
        return;
    case ControlId::saveProfileButton:
        if (code == BN_CLICKED) controller_->onSaveProfile();
        return;
    case ControlId::fillXpButton:
        if (code == BN_CLICKED) controller_->onFillXpDefault();
        return;
    case ControlId::saveSystemButton:
        if (code == BN_CLICKED) commands_->saveToSystem();
        return;
    case CommandId::save:
        commands_->saveToSystem();
        return;
    case CommandId::importHosts:
        commands_->importIntoEditor();
        return;
    case CommandId::importIntoProfiles:
        commands_->importIntoProfiles();
        return;
    case CommandId::exit:
        commands_->exitNow();
        return;
    case CommandId::usage:
        commands_->showUsage();
        return;
    case CommandId::about:
        commands_->showAbout();
        return;
    case CommandId::deleteProfile:
        commands_->deleteProfile();
        return;
    case CommandId::newProfile:
        commands_->newProfile();
        return;
    case CommandId::makerTool:
        if (offers_.makerTool) offers_.makerTool();
        return;
    case CommandId::videoPlayer:
        if (offers_.videoPlayer) offers_.videoPlayer();
        return;
    }
}

// The right button in 列表框1, before the list sees the press.
void MainWindow::onListRightButton(int x, int y) {
    if (commands_) commands_->onListRightButton(x, y);
}

// A key pressed in the window or one of its controls; true when it is consumed. Esc closes as the close
// box does (WM_CLOSE); Tab and Shift+Tab move the focus around the Tab ring.
bool MainWindow::onKey(WPARAM key) {
    const bool control = keyDown(VK_CONTROL), shift = keyDown(VK_SHIFT), alt = keyDown(VK_MENU);
    if (key == VK_ESCAPE && !control && !shift && !alt) {
        SendMessageA(window_.get(), WM_CLOSE, 0, 0);
        return true;
    }
    if (key == VK_TAB && !control && !alt) {
        const std::vector<HWND> ring = tabRing();
        std::vector<bool> usable;
        int current = -1;
        HWND focus = GetFocus();
        for (std::size_t i = 0; i < ring.size(); ++i) {
            usable.push_back(IsWindowEnabled(ring[i]) && IsWindowVisible(ring[i]));
            if (ring[i] == focus) current = static_cast<int>(i);
        }
        const int next = nextInTabRing(usable, current, shift);
        if (next >= 0) SetFocus(ring[static_cast<std::size_t>(next)]);
        return true;
    }
    return false;
}

// Any process below may post WM_DROPFILES with any value, as the filter lets it through. Only a live
// global memory block holding a well-formed list is taken, and only such a block is freed, once: a value
// that breaks a rule may be no block at all, or someone else's. A list that arrives while a drop cannot be
// taken is freed all the same. It is freed before the import runs, as with an OLE drop: the import's
// boxes may stay up for long.
void MainWindow::onDropFilesMessage(HGLOBAL list) {
    const std::optional<std::vector<Text>> paths = namesInDropHandle(list);
    if (!paths) return;
    DragFinish(static_cast<HDROP>(list));
    onDrop(*paths);
}

// Files dropped on the window (acceptDrops), by either route. One drop at a time: a drop that comes while
// a box, the prompt, the Open dialog or the context menu is up would run inside its loop, in the middle of
// the reaction that opened it, and so would one that comes during another drop's boxes.
void MainWindow::onDrop(const std::vector<Text>& paths) {
    if (!commands_ || dropRunning_.load() > 0 || modalUp_.load() > 0) return;
    const ScopedCount running(dropRunning_);
    commands_->importDroppedFiles(paths);
}

WideText MainWindow::editorText() {
    // While a text goes in, or when it did not all go in, the editor holds only part of it: every reader
    // gets the whole text.
    if (feed_.partial()) return feed_.text();
    WideText text(static_cast<std::size_t>(GetWindowTextLengthW(editor_)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(editor_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void MainWindow::writeEditorText(WideText text) {
    // The controller runs its own reaction after a replacement: the EN_CHANGE of the feed's writes is not
    // reported.
    if (!feed_.start(editor_, std::move(text))) {
        if (!feed_.partial()) endLoad();
        return;
    }
    SendMessageA(editor_, EM_SETREADONLY, TRUE, 0);
    showLoadProgress(0);
}

// The editor stays locked on the part it took, and the box comes once the reaction under way has ended:
// it may be putting the text in right now.
void MainWindow::onPartialEditor() {
    SendMessageA(editor_, EM_SETREADONLY, TRUE, 0);
    SetWindowTextA(editorGroup_, editorCaption);
    partialEditorDue_ = true;
    PostMessageA(window_.get(), reportPartialEditorMessage, 0, 0);
}

void MainWindow::showLoadProgress(int percent) {
    SetWindowTextA(editorGroup_, ("正在载入 " + std::to_string(percent) + "%").c_str());
}

void MainWindow::endLoad() {
    SendMessageA(editor_, EM_SETREADONLY, editorReadOnly_ ? TRUE : FALSE, 0);
    if (windowText(editorGroup_) != editorCaption) SetWindowTextA(editorGroup_, editorCaption);
}

void MainWindow::setEditorReadOnly(bool readOnly) {
    editorReadOnly_ = readOnly;
    if (!feed_.partial()) SendMessageA(editor_, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

bool MainWindow::isManualEditChecked() {
    return SendMessageA(manualEditBox_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::setSaveProfileEnabled(bool enabled) {
    EnableWindow(saveProfileButton_, enabled ? TRUE : FALSE);
}

int MainWindow::listSelection() {
    const LRESULT selection = SendMessageA(profileList_, LB_GETCURSEL, 0, 0);
    return selection == LB_ERR ? -1 : static_cast<int>(selection);
}

void MainWindow::setListSelection(int index) {
    const int count = static_cast<int>(SendMessageA(profileList_, LB_GETCOUNT, 0, 0));
    if (index > count - 1) index = count - 1;
    if (index < -1) index = -1;
    SendMessageA(profileList_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

Text MainWindow::listEntryText(int index) {
    const int count = static_cast<int>(SendMessageA(profileList_, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) return Text();
    const LRESULT length = SendMessageA(profileList_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return Text();
    Text text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT got = SendMessageA(profileList_, LB_GETTEXT, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == LB_ERR ? 0 : static_cast<std::size_t>(got));
    return text;
}

int MainWindow::appendListEntry(const Text& text) {
    return listEntryFeed().append(text);
}

int ListEntryFeed::append(const Text& text) const {
    auto entry = std::make_shared<PendingListEntries::Entry>(text);
    {
        const std::lock_guard<std::mutex> lock(pending_->mutex);
        pending_->queue.push_back(entry);
    }
    // From a worker thread the send runs on the UI thread, and returns once it is done there. Another
    // sender's wake-up may have appended the entry already; the index is the entry's own either way.
    SendMessageA(window_, appendEntriesMessage, 0, 0);
    const int index = entry->index.load();
    if (index < 0) {
        // The window is gone: the name is lost, and leaves the queue.
        const std::lock_guard<std::mutex> lock(pending_->mutex);
        std::erase(pending_->queue, entry);
    }
    return index;
}

void MainWindow::appendPendingEntries() {
    std::deque<std::shared_ptr<PendingListEntries::Entry>> entries;
    {
        const std::lock_guard<std::mutex> lock(pendingEntries_->mutex);
        entries.swap(pendingEntries_->queue);
    }
    for (const auto& entry : entries)
        entry->index.store(appendEntryOnUiThread(entry->text.c_str()));
}

int MainWindow::appendEntryOnUiThread(const char* text) {
    const LRESULT index = SendMessageA(profileList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index < 0) return -1;
    SendMessageA(profileList_, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    return static_cast<int>(index);
}

void MainWindow::removeListEntry(int index) {
    SendMessageA(profileList_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

// Called from the offer workers too: a box up on any thread counts.
MessageResult MainWindow::showMessage(const Text& text, MessageButtons buttons, const Text& caption) {
    const ScopedCount up(modalUp_);
    return showMessageBox(text, buttons, caption);
}

Text MainWindow::promptText(const Text& prompt, const Text& caption, const Text& initial) {
    const ScopedCount up(modalUp_);
    return promptForText(window_.get(), prompt, caption, initial);
}

Text MainWindow::chooseFileToOpen() {
    const ScopedCount up(modalUp_);
    return openChooser_.choose(window_.get());
}

void MainWindow::showProfileMenu(int x, int y) {
    UniqueMenu popup = buildProfileMenu();
    if (!popup) return;
    POINT corner{x, y};
    ClientToScreen(profileList_, &corner);
    // The chosen item arrives as WM_COMMAND after the popup has closed.
    const ScopedCount up(modalUp_);
    TrackPopupMenu(popup.get(), TPM_RIGHTBUTTON, corner.x, corner.y, 0, window_.get(), nullptr);
}

void MainWindow::setMakerToolItemDisabled(bool disabled) {
    EnableMenuItem(menuBar_, CommandId::makerTool, MF_BYCOMMAND | (disabled ? MF_GRAYED : MF_ENABLED));
}

void MainWindow::setMakerToolItemChecked(bool checked) {
    CheckMenuItem(menuBar_, CommandId::makerTool, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool MainWindow::isMakerToolItemDisabled() {
    const UINT state = GetMenuState(menuBar_, CommandId::makerTool, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
}

void MainWindow::exitProgram() {
    ExitProcess(0);
}
