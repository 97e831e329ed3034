#pragma once
#include "editor/EditorCommands.h"
#include "editor/EditorController.h"
#include "editor/EditorView.h"
#include "core/ComHandles.h"
#include "offers/PartnerOfferHooks.h"
#include "win32/Dialogs.h"
#include "win32/DropRoute.h"
#include "win32/EditorFeed.h"
#include "win32/FileDropTarget.h"
#include "win32/FindDialogs.h"
#include "win32/ListEntryFeed.h"
#include "win32/ListFetch.h"
#include "win32/MainWindowLayout.h"
#include "win32/WindowHandles.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// The reactions of the two offer items, "Kalvex" and "暴风影音".
struct OfferActions {
    std::function<void()> makerTool;
    std::function<void()> videoPlayer;
};

// What the window hands to the start-up and shutdown sequence.
struct WindowLifecycle {
    // WM_CLOSE before the window is destroyed, and WM_QUERYENDSESSION once the default answer is yes.
    std::function<void()> closing;
    std::function<void()> destroyed; // WM_DESTROY
};

// The program's only top-level window. It realises EditorView and the menu item "Kalvex" on Win32
// controls and turns every event into one call of the controller, the commands, an offer action or the
// lifecycle, as its routing table says (MainWindow.cpp); it decides nothing about hosts texts or files.
class MainWindow final : public EditorView, public MakerToolItem {
  public:
    // `listFetchLimits` bound each list's fetch.
    explicit MainWindow(HINSTANCE instance, const ListDownload::Limits& listFetchLimits = {});
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Every receiver of the window's events; until they are connected, events go nowhere.
    void connect(EditorController& controller, EditorCommands& commands, OfferActions offers,
                 WindowLifecycle lifecycle);

    // Creates the window with its menu and controls in their initial state, invisible. False on failure.
    bool createHidden();
    void show();
    HWND windowHandle() const { return window_.get(); }
    // Makes the window take file drops by `route`; they go to the commands. The OLE route starts OLE on
    // this thread for the window's lifetime; without it the window just takes no drops. The registration
    // ends with the window.
    void acceptDrops(DropRoute route);
    // For the listing worker: hands its names to this window, from any thread.
    ListEntryFeed::Sender listEntrySender() const { return listFeed_.sender(window_.get()); }
    // The keys of the routing table, and those of the Find or Replace dialog that is up; true when the
    // message is consumed.
    bool preTranslate(const MSG& message);

    WideText editorText() override;
    void writeEditorText(WideText text) override;
    bool writeEditorSource(const TextSource& source) override;
    void setEditorReadOnly(bool readOnly) override;
    bool isManualEditChecked() override;
    void setSaveProfileEnabled(bool enabled) override;
    int listSelection() override;
    void setListSelection(int index) override;
    Text listEntryText(int index) override;
    int appendListEntry(const Text& text) override;
    void removeListEntry(int index) override;
    MessageResult showMessage(const Text& text, MessageButtons buttons,
                              const Text& caption = Text()) override;
    Text promptText(const Text& prompt, const Text& caption, const Text& initial) override;
    Text chooseFileToOpen() override;
    bool downloadList(const Text& address, std::function<void(ListDownload::Result)> done) override;
    void setMakerToolItemDisabled(bool disabled) override;
    void setMakerToolItemChecked(bool checked) override;
    bool isMakerToolItemDisabled() override;
    // The profile list's context menu at (x, y) in the list's client coordinates.
    void showProfileMenu(int x, int y);

  private:
    // The routing table and its reactions.
    struct Routes;

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onCommand(WORD id, WORD code);
    void onDropFilesMessage(HGLOBAL list);
    void onDrop(const std::vector<Text>& paths);
    void moveAlongTabRing(bool backwards);
    void restoreFocus();
    void showLoadProgress(int percent);
    void endLoad();
    // After a feed has started: the lock and the caption while slices follow, or the lock box's state.
    void onLoadStarted(bool sliced);
    void onPartialEditor();
    void onDpiChanged(unsigned dpi, const RECT& suggested);
    void openFindDialog(bool replace);
    void onFindDialog(DWORD flags);
    // Selects the next match of what the Find dialog holds, down or up from the selection.
    void findNext(bool down);
    void replaceSelectedMatch();
    void goToLine();
    // A word from the list fetch: its progress in the list's caption, or its end handed on once no box is
    // up.
    void onListFetch();
    HFONT font() const;
    // Runs a reaction of the window; when memory runs out in it, the controller reports so.
    template <class Reaction> void guarded(Reaction&& reaction);

    HINSTANCE instance_;
    HMENU menuBar_ = nullptr;          // owned by the window once attached, destroyed with it
    HWND saveProfileButton_ = nullptr; // 按钮2
    HWND profileGroup_ = nullptr;      // 分组框1
    HWND profileList_ = nullptr;       // 列表框1
    HWND manualEditBox_ = nullptr;     // 选择框12
    HWND saveSystemButton_ = nullptr;  // 按钮30
    HWND editorGroup_ = nullptr;       // 分组框7
    HWND editor_ = nullptr;            // hosts
    HWND fillXpButton_ = nullptr;      // 按钮29
    ControlHandles controls_{};        // the form's controls, in the layout's order
    HWND focusToRestore_ = nullptr;
    bool editorReadOnly_ = true; // as the controller last set it; held back while a text goes in
    bool partialEditorDue_ = false;
    EditorFeed feed_;
    ListEntryFeed listFeed_;
    ListFetch listFetch_;
    Text profileCaption_; // 分组框1's own, while a fetch shows its progress there
    const std::function<void(int, int)> listRightButton_;
    const ListDownload::Limits listFetchLimits_;

    EditorController* controller_ = nullptr;
    EditorCommands* commands_ = nullptr;
    OfferActions offers_;
    WindowLifecycle lifecycle_;
    FileOpenChooser openChooser_; // 通用对话框1
    FindDialogs finder_;
    std::optional<OleScope> ole_; // for the OLE drop route only
    ComPtr<FileDropTarget> dropTarget_;
    bool dropsByMessage_ = false;
    // How many message boxes, prompts, Open dialogs and context menus are up, on any thread; and whether
    // a drop is being handled. A drop is taken only when both are clear.
    std::atomic<int> modalUp_{0};
    std::atomic<int> dropRunning_{0};
    UniqueFont font_; // the window's font at its DPI; empty while the stock font is that
    // Last, so destroyed first: the window's final messages still reach every member above.
    UniqueWindow window_;
};
