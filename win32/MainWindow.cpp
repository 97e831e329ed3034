#include "win32/MainWindow.h"

#include "core/TextLines.h"
#include "core/TextSearch.h"
#include "win32/ControlIds.h"
#include "win32/DropFiles.h"
#include "win32/MainWindowLayout.h"
#include "win32/TabRing.h"
#include "win32/WindowDpi.h"
#include "win32/WindowText.h"

#include <shellapi.h>

#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace {
// Reports, once the reaction under way has ended, that the editor did not take its whole text. From any
// other sender it reports nothing: only a failure the feed itself met is due.
constexpr UINT reportPartialEditorMessage = WM_APP + 2;
static_assert(reportPartialEditorMessage != ListEntryFeed::deliveredMessage);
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

enum Modifiers { none = 0, shift = 1, control = 2, alt = 4 };

int modifiersDown() {
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    return (down(VK_SHIFT) ? shift : none) | (down(VK_CONTROL) ? control : none) |
           (down(VK_MENU) ? alt : none);
}

} // namespace

// The routing table: every way into the program, one row each, with the one reaction it starts. A new menu
// item, control notification or keyboard shortcut is one row here. The list and the editor go to the
// controller, every button, menu item and drop to the commands (EditorController.h draws the line); the
// window itself only shows the context menu, closes, moves the focus, takes one drop at a time, and
// searches the editor and moves its caret for the Find dialogs and a line number. Until connect(), a row
// reaches nothing.
struct MainWindow::Routes {
    using Reaction = void (*)(MainWindow& window);
    struct ControlRoute {
        int control;
        WORD notification;
        Reaction reaction;
    };
    struct KeyRoute {
        WPARAM key;
        int modifiers; // exactly these of Shift, Ctrl and Alt are down
        Reaction reaction;
    };
    // The sources that are neither a menu item nor a control's notification nor a key.
    struct Events {
        void (*listRightButton)(MainWindow&, int x, int y);
        void (*oleDrop)(MainWindow&, const std::vector<Text>& paths);
        void (*dropFilesMessage)(MainWindow&, HGLOBAL list);
        void (*loadProgress)(MainWindow&, int percent);
        void (*loadComplete)(MainWindow&);
        void (*loadFailed)(MainWindow&);
        void (*loadFailureReported)(MainWindow&);
        void (*profilesListed)(MainWindow&, std::span<const Text> names, bool complete);
        void (*findDialog)(MainWindow&, DWORD flags); // what the user pressed in the Find or Replace dialog
        void (*listFetch)(MainWindow&);               // a list fetch got further or ended
        void (*closing)(MainWindow&); // WM_CLOSE, and WM_QUERYENDSESSION once the default answer is yes
        void (*destroyed)(MainWindow&);
    };

    template <void (EditorController::*reaction)()> static void controller(MainWindow& window) {
        if (window.controller_) (window.controller_->*reaction)();
    }
    template <void (EditorCommands::*reaction)()> static void commands(MainWindow& window) {
        if (window.commands_) (window.commands_->*reaction)();
    }
    template <std::function<void()> OfferActions::*action> static void offer(MainWindow& window) {
        if (window.offers_.*action) (window.offers_.*action)();
    }

    static const MenuRow menu[];
    static const ControlRoute controls[];
    static const KeyRoute keys[];
    static const Events events;
};

const MenuRow MainWindow::Routes::menu[] = {
    {0, "常用操作"},
    {1, "保存", commands<&EditorCommands::saveToSystem>},
    {1, "导入hosts", commands<&EditorCommands::importIntoEditor>},
    {1, "导入到自定hosts表", commands<&EditorCommands::importIntoProfiles>},
    // At once, exit code 0: no close sequence, nothing asked or saved.
    {1, "退出", [](MainWindow&) { ExitProcess(0); }},
    {0, "持续运营计划 - 推荐"},
    // The partner offers, as connected at start-up.
    {1, "Kalvex", offer<&OfferActions::makerTool>},
    {1, "暴风影音", offer<&OfferActions::videoPlayer>},
    {0, "帮助"},
    {1, "使用方式", commands<&EditorCommands::showUsage>},
    {1, "关于", commands<&EditorCommands::showAbout>},
    {0, "自定Hosts表菜单", nullptr, true}, // the context menu of 列表框1
    {1, "删除", commands<&EditorCommands::deleteProfile>},
    {1, "新建", commands<&EditorCommands::newProfile>},
    // Published lists: a profile that follows one, and its refresh ("更新" only for such a profile).
    {1, "订阅", commands<&EditorCommands::subscribe>},
    {1, "更新", commands<&EditorCommands::updateSubscription>},
};

const MainWindow::Routes::ControlRoute MainWindow::Routes::controls[] = {
    {ControlId::profileList, LBN_SELCHANGE, controller<&EditorController::onListSelectionChanged>},
    // The feed's own writes are not the user's.
    {ControlId::editor, EN_CHANGE,
     [](MainWindow& window) {
         if (!window.feed_.writing()) controller<&EditorController::onEditorTextChanged>(window);
     }},
    {ControlId::manualEditBox, BN_CLICKED, controller<&EditorController::onManualEditToggled>},
    {ControlId::saveProfileButton, BN_CLICKED, commands<&EditorCommands::saveProfile>},
    {ControlId::fillXpButton, BN_CLICKED, commands<&EditorCommands::fillXpDefault>},
    {ControlId::saveSystemButton, BN_CLICKED, commands<&EditorCommands::saveToSystem>},
};

// Pressed in the window or one of its controls; a key with a row here goes no further.
const MainWindow::Routes::KeyRoute MainWindow::Routes::keys[] = {
    // As the close box does.
    {VK_ESCAPE, none, [](MainWindow& window) { SendMessageA(window.window_.get(), WM_CLOSE, 0, 0); }},
    {VK_TAB, none, [](MainWindow& window) { window.moveAlongTabRing(false); }},
    {VK_TAB, shift, [](MainWindow& window) { window.moveAlongTabRing(true); }},
    // Find, replace and go to a line, as in Notepad; no menu item shows them.
    {'F', control, [](MainWindow& window) { window.openFindDialog(false); }},
    {VK_F3, none, [](MainWindow& window) { window.findNext(true); }},
    {VK_F3, shift, [](MainWindow& window) { window.findNext(false); }},
    {'H', control,
     [](MainWindow& window) {
         if (window.controller_ && window.controller_->mayReplace()) window.openFindDialog(true);
     }},
    {'G', control, [](MainWindow& window) { window.goToLine(); }},
};

const MainWindow::Routes::Events MainWindow::Routes::events{
    .listRightButton = [](MainWindow& window, int x, int y) { window.showProfileMenu(x, y); },
    // Both drop routes end in the commands' importDroppedFiles, one drop at a time (onDrop).
    .oleDrop = [](MainWindow& window, const std::vector<Text>& paths) { window.onDrop(paths); },
    .dropFilesMessage = [](MainWindow& window, HGLOBAL list) { window.onDropFilesMessage(list); },
    // The editor feed: the caption while a long text goes in, the lock once it is whole, and a text the
    // editor did not take whole reported once the reaction under way has ended.
    .loadProgress = [](MainWindow& window, int percent) { window.showLoadProgress(percent); },
    .loadComplete = [](MainWindow& window) { window.endLoad(); },
    .loadFailed = [](MainWindow& window) { window.onPartialEditor(); },
    .loadFailureReported = controller<&EditorController::onEditorShowsPart>,
    // The start-up listing, a slice at a time (ListEntryFeed).
    .profilesListed =
        [](MainWindow& window, std::span<const Text> names, bool complete) {
            if (window.controller_) window.controller_->onProfilesListed(names, complete);
        },
    .findDialog = [](MainWindow& window, DWORD flags) { window.onFindDialog(flags); },
    // The fetch's own state says what happened; the message carries nothing.
    .listFetch = [](MainWindow& window) { window.onListFetch(); },
    // The start-up and shutdown sequence connects the close-time offer here, and the end of the loop below.
    .closing =
        [](MainWindow& window) {
            if (window.lifecycle_.closing) window.lifecycle_.closing();
        },
    .destroyed =
        [](MainWindow& window) {
            if (window.lifecycle_.destroyed) window.lifecycle_.destroyed();
        },
};

template <class Reaction> void MainWindow::guarded(Reaction&& reaction) {
    if (!ranWithinMemory(reaction) && controller_) ranWithinMemory([this] { controller_->onLackOfMemory(); });
}

MainWindow::MainWindow(HINSTANCE instance, const ListDownload::Limits& listFetchLimits)
    : instance_(instance),
      feed_([this](int percent) { guarded([&] { Routes::events.loadProgress(*this, percent); }); },
            [this] { guarded([&] { Routes::events.loadComplete(*this); }); },
            [this] { Routes::events.loadFailed(*this); }),
      listFeed_([this](std::span<const Text> names, bool complete) {
          // One update of the list's scroll bar and one repaint for the names together, not one for each.
          SendMessageA(profileList_, WM_SETREDRAW, FALSE, 0);
          guarded([&] { Routes::events.profilesListed(*this, names, complete); });
          SendMessageA(profileList_, WM_SETREDRAW, TRUE, 0);
          InvalidateRect(profileList_, nullptr, TRUE);
      }),
      listRightButton_(
          [this](int x, int y) { guarded([&] { Routes::events.listRightButton(*this, x, y); }); }),
      listFetchLimits_(listFetchLimits) {}

void MainWindow::connect(EditorController& controller, EditorCommands& commands, OfferActions offers,
                         WindowLifecycle lifecycle) {
    controller_ = &controller;
    commands_ = &commands;
    offers_ = std::move(offers);
    lifecycle_ = std::move(lifecycle);
}

bool MainWindow::createHidden() {
    UniqueMenu menuBar = buildMenuBar(Routes::menu);
    createMainWindow(instance_, windowProcedure, menuBar.get(), this); // the thunk keeps its handle
    if (!window_) return false;
    menuBar_ = menuBar.release(); // the window destroys its menu
    const unsigned dpi = dpiOfWindow(window_.get());
    font_ = guiFontAtDpi(dpi);
    SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    ControlHandles& made = controls_;
    if (!createControls(window_.get(), instance_, dpi, font(), made)) return false;
    saveProfileButton_ = controlOf(made, ControlId::saveProfileButton);
    profileGroup_ = controlOf(made, ControlId::profileGroup);
    profileList_ = controlOf(made, ControlId::profileList);
    manualEditBox_ = controlOf(made, ControlId::manualEditBox);
    saveSystemButton_ = controlOf(made, ControlId::saveSystemButton);
    editorGroup_ = controlOf(made, ControlId::editorGroup);
    editor_ = controlOf(made, ControlId::editor);
    fillXpButton_ = controlOf(made, ControlId::fillXpButton);
    passChildMessagesToParent(profileGroup_);
    passChildMessagesToParent(editorGroup_);
    watchRightButton(profileList_, &listRightButton_);
    putInFormState(profileList_, editor_);
    return true;
}

HFONT MainWindow::font() const {
    return font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The window went to a monitor of another scale: the form at the new DPI, the window at the rectangle
// the system suggests, which keeps it under the pointer while it is dragged across.
void MainWindow::onDpiChanged(unsigned dpi, const RECT& suggested) {
    UniqueFont font = guiFontAtDpi(dpi);
    const HFONT shown = font ? font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(shown), FALSE);
    placeControls(controls_, dpi, shown);
    font_ = std::move(font); // the old font goes only now that no control draws with it
    SetWindowPos(window_.get(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(window_.get(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::show() {
    ShowWindow(window_.get(), SW_SHOW);
    SetForegroundWindow(window_.get());
}

void MainWindow::acceptDrops(DropRoute route) {
    WindowDropRouteCalls calls(window_.get(), [this] {
        // OLE is up for this route only; a failure only costs the drop support.
        ole_.emplace();
        dropTarget_.reset(FileDropTarget::create([this](const std::vector<Text>& paths) {
            guarded([&] { Routes::events.oleDrop(*this, paths); });
        }));
        dropTarget_->registerOn(window_.get()); // a failure only costs the drop support
    });
    dropsByMessage_ = route == DropRoute::DropFilesMessage;
    setUpDropRoute(route, calls);
}

bool MainWindow::preTranslate(const MSG& message) {
    if (finder_.takeMessage(message)) return true;
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    if (!window_ || (message.hwnd != window_.get() && !IsChild(window_.get(), message.hwnd))) return false;
    const int modifiers = modifiersDown();
    for (const Routes::KeyRoute& route : Routes::keys) {
        if (route.key != message.wParam || route.modifiers != modifiers) continue;
        guarded([&] { route.reaction(*this); });
        return true;
    }
    return false;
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

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Any process may send the registered message: only the flags of the dialogs' own request are read.
    if (message == FindDialogs::message()) {
        if (lParam == reinterpret_cast<LPARAM>(&finder_.request()))
            Routes::events.findDialog(*this, finder_.request().Flags);
        return 0;
    }
    switch (message) {
    case ListEntryFeed::deliveredMessage:
        listFeed_.onDelivered(window_.get());
        return 0;
    case ListFetch::message:
        Routes::events.listFetch(*this);
        return 0;
    case WM_TIMER:
        if (wParam != ListFetch::retryTimer) break;
        KillTimer(window_.get(), ListFetch::retryTimer);
        Routes::events.listFetch(*this);
        return 0;
    case reportPartialEditorMessage:
        if (partialEditorDue_ && feed_.partial() && !feed_.running()) {
            partialEditorDue_ = false;
            Routes::events.loadFailureReported(*this);
        }
        return 0;
    case WM_DROPFILES:
        // Only the route that asked for it takes the message; another sender's handle is not freed here.
        if (!dropsByMessage_) break;
        Routes::events.dropFilesMessage(*this, reinterpret_cast<HGLOBAL>(wParam));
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
    case WM_DPICHANGED:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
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
        Routes::events.closing(*this);
        break; // the default processing destroys the window: the close is never refused
    case WM_QUERYENDSESSION: {
        const LRESULT answer = DefWindowProcA(window_.get(), message, wParam, lParam);
        if (!answer) return answer;
        Routes::events.closing(*this);
        return TRUE;
    }
    case WM_DESTROY:
        if (dropTarget_) dropTarget_->revoke();
        dropTarget_.reset();
        Routes::events.destroyed(*this);
        return 0;
    case WM_NCDESTROY: {
        HWND window = window_.release(); // gone: nothing left to destroy
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    }
    return DefWindowProcA(window_.get(), message, wParam, lParam);
}

// A control's notification or a menu item, of the menu bar or of the context menu.
void MainWindow::onCommand(WORD id, WORD code) {
    for (const Routes::ControlRoute& route : Routes::controls)
        if (route.control == id && route.notification == code) return route.reaction(*this);
    if (const MenuRow* item = menuItem(Routes::menu, id); item && item->reaction) item->reaction(*this);
}

// The first activation gives the focus to 按钮29, later ones back to the control that had it.
void MainWindow::restoreFocus() {
    SetFocus(focusToRestore_ && IsWindow(focusToRestore_) ? focusToRestore_ : fillXpButton_);
}

void MainWindow::moveAlongTabRing(bool backwards) {
    const HWND ring[] = {fillXpButton_,  editor_,      saveSystemButton_,
                         manualEditBox_, profileList_, saveProfileButton_};
    std::vector<bool> usable;
    int current = -1;
    HWND focus = GetFocus();
    for (std::size_t i = 0; i < std::size(ring); ++i) {
        usable.push_back(IsWindowEnabled(ring[i]) && IsWindowVisible(ring[i]));
        if (ring[i] == focus) current = static_cast<int>(i);
    }
    const int next = nextInTabRing(usable, current, backwards);
    if (next >= 0) SetFocus(ring[static_cast<std::size_t>(next)]);
}

// A short selection on one line fills the find box, as the word the user is looking at.
void MainWindow::openFindDialog(bool replace) {
    const EditSelection selection = selectionOf(editor_);
    WideText initial;
    if (selection.end > selection.start && selection.end - selection.start < 256) {
        const EditCharacters characters(editor_);
        initial = characters.text().substr(selection.start, selection.end - selection.start);
        if (initial.find_first_of(L"\r\n") != WideText::npos) initial.clear();
    }
    finder_.open(window_.get(), replace, initial);
}

void MainWindow::onFindDialog(DWORD flags) {
    if (flags & FR_DIALOGTERM) {
        finder_.closed();
    } else if (flags & FR_FINDNEXT) {
        findNext(finder_.down());
    } else if (flags & FR_REPLACE) {
        replaceSelectedMatch();
    } else if ((flags & FR_REPLACEALL) && controller_) {
        controller_->replaceAll(finder_.what(), finder_.with(), finder_.matchCase());
    }
}

// Searches what the editor shows: while a long text goes in, the part that is in.
void MainWindow::findNext(bool down) {
    const WideText what = finder_.what();
    if (what.empty()) return openFindDialog(false);
    const EditSelection selection = selectionOf(editor_);
    std::optional<std::size_t> found;
    {
        const EditCharacters characters(editor_);
        found = TextSearch::find(characters.text(), what, selection.start, selection.end,
                                 {finder_.matchCase(), down});
    }
    if (!found) {
        if (controller_) controller_->reportNotFound(what);
        return;
    }
    selectAndShow(editor_, *found, *found + what.size());
}

// Replace: the selection is replaced when it is a match, then the next match is selected.
void MainWindow::replaceSelectedMatch() {
    if (!controller_ || !controller_->mayReplace()) return;
    // Locked until the whole text is in.
    if (feed_.partial()) {
        MessageBeep(MB_OK);
        return;
    }
    const WideText what = finder_.what();
    const EditSelection selection = selectionOf(editor_);
    bool selected = false;
    if (selection.end - selection.start == what.size()) {
        const EditCharacters characters(editor_);
        selected = TextSearch::matchesAt(characters.text(), selection.start, what, finder_.matchCase());
    }
    // As typing does, the change reaches the controller by EN_CHANGE, and can be undone.
    const WideText with = finder_.with();
    if (selected) SendMessageW(editor_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(with.c_str()));
    findNext(true);
}

void MainWindow::goToLine() {
    if (!controller_) return;
    const std::optional<std::size_t> number = controller_->askLineNumber();
    if (!number) return;
    std::size_t start = 0;
    {
        const EditCharacters characters(editor_);
        start = TextLines::lineStart(characters.text(), *number);
    }
    SetFocus(editor_);
    selectAndShow(editor_, start, start);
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
    onLoadStarted(feed_.start(editor_, std::move(text)));
}

bool MainWindow::writeEditorSource(const TextSource& source) {
    const EditorFeed::Start started = feed_.start(editor_, source);
    if (started == EditorFeed::Start::refused) return false;
    onLoadStarted(started == EditorFeed::Start::sliced);
    return true;
}

void MainWindow::onLoadStarted(bool sliced) {
    if (!sliced) {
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
    const LRESULT index = SendMessageA(profileList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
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
    UniqueMenu popup = buildHiddenMenu(Routes::menu);
    if (!popup) return;
    const bool subscription = commands_ && commands_->selectionIsSubscription();
    EnableMenuItem(popup.get(), CommandId::updateSubscription,
                   MF_BYCOMMAND | (subscription ? MF_ENABLED : MF_GRAYED));
    POINT corner{x, y};
    ClientToScreen(profileList_, &corner);
    // The chosen item arrives as WM_COMMAND after the popup has closed.
    const ScopedCount up(modalUp_);
    TrackPopupMenu(popup.get(), TPM_RIGHTBUTTON, corner.x, corner.y, 0, window_.get(), nullptr);
}

bool MainWindow::downloadList(const Text& address, std::function<void(ListDownload::Result)> done) {
    if (!listFetch_.start(window_.get(), address, listFetchLimits_, std::move(done))) return false;
    profileCaption_ = windowText(profileGroup_);
    SetWindowTextA(profileGroup_, listFetch_.progressText().c_str());
    return true;
}

// The end goes on only when no box, prompt, dialog or menu is up and no drop is under way: its reaction
// (a summary, a failure) must not run inside another one's loop.
void MainWindow::onListFetch() {
    if (!listFetch_.running()) return;
    if (!listFetch_.finished()) {
        SetWindowTextA(profileGroup_, listFetch_.progressText().c_str());
        return;
    }
    if (modalUp_.load() > 0 || dropRunning_.load() > 0) {
        SetTimer(window_.get(), ListFetch::retryTimer, 250, nullptr);
        return;
    }
    SetWindowTextA(profileGroup_, profileCaption_.c_str());
    auto [result, done] = listFetch_.take();
    if (done) done(std::move(result));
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
