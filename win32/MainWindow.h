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
#include "win32/WindowHandles.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The reactions of the two offer items, "Kalvex" and "暴风影音".
struct OfferActions {
    std::function<void()> makerTool;
    std::function<void()> videoPlayer;
};

// Profile names on their way from a worker to the list. The worker queues a name, then wakes the UI thread
// with a message that carries nothing: no other process can hand the window a pointer to read.
struct PendingListEntries {
    struct Entry {
        explicit Entry(Text name) : text(std::move(name)) {}
        const Text text;
        std::atomic<int> index{-1}; // set once the UI thread has appended it
    };
    std::mutex mutex;
    std::deque<std::shared_ptr<Entry>> queue;
};

// A worker's way to append to the list: the window handle as a value, taken when the worker starts, so
// that nothing the UI thread clears is read; a send to a destroyed window just fails.
class ListEntryFeed {
  public:
    ListEntryFeed(HWND window, std::shared_ptr<PendingListEntries> pending)
        : window_(window), pending_(std::move(pending)) {}
    // Returns once the UI thread has appended `text`: its index, or -1 when the window is gone.
    int append(const Text& text) const;

  private:
    HWND window_;
    std::shared_ptr<PendingListEntries> pending_;
};

// What the window hands to the start-up and shutdown sequence.
struct WindowLifecycle {
    // WM_CLOSE before the window is destroyed, and WM_QUERYENDSESSION once the default answer is yes.
    std::function<void()> closing;
    std::function<void()> destroyed; // WM_DESTROY
};

// The program's only top-level window. It realises EditorView and the menu item "Kalvex" on Win32
// controls and turns every event into one call of the controller, the commands, an offer action or the
// lifecycle; it decides nothing about hosts texts or files.
class MainWindow final : public EditorView, public MakerToolItem {
  public:
    explicit MainWindow(HINSTANCE instance);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Every receiver of the window's events; until they are connected, events go nowhere.
    void connect(EditorController& controller, EditorCommands& commands, OfferActions offers,
                 WindowLifecycle lifecycle);

    // Creates the window with its menu and controls in their initial state, invisible. False on failure.
    bool createHidden();
    void show();
    HWND windowHandle() const { return window_.get(); }
    // Makes the window take file drops by `route`; they go to the commands. The OLE route needs OLE;
    // without it the window just takes no drops. The registration ends with the window.
    void acceptDrops(DropRoute route);
    // For the listing worker: appends to the list of this window, from any thread.
    ListEntryFeed listEntryFeed() const { return ListEntryFeed(window_.get(), pendingEntries_); }
    // Esc closes, Tab and Shift+Tab run the Tab ring; true when the message is consumed.
    bool preTranslate(const MSG& message);

    WideText editorText() override;
    void writeEditorText(WideText text) override;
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
    void showProfileMenu(int x, int y) override;
    void setMakerToolItemDisabled(bool disabled) override;
    void setMakerToolItemChecked(bool checked) override;
    bool isMakerToolItemDisabled() override;
    void exitProgram() override;

  private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK groupBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR id, DWORD_PTR data);
    static LRESULT CALLBACK profileListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR id, DWORD_PTR data);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    int appendEntryOnUiThread(const char* text);
    void appendPendingEntries();
    void onDropFilesMessage(HGLOBAL list);
    void onCommand(WORD id, WORD code);
    void onListRightButton(int x, int y);
    bool onKey(WPARAM key);
    void onDrop(const std::vector<Text>& paths);
    HWND createControl(HWND parent, const char* className, const char* text, DWORD style, DWORD extendedStyle,
                       int x, int y, int width, int height, int id);
    std::vector<HWND> tabRing() const;
    void restoreFocus();
    void showLoadProgress(int percent);
    void endLoad();
    void onPartialEditor();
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
    HWND focusToRestore_ = nullptr;
    bool editorReadOnly_ = true; // as the controller last set it; held back while a text goes in
    bool partialEditorDue_ = false;
    EditorFeed feed_;

    EditorController* controller_ = nullptr;
    EditorCommands* commands_ = nullptr;
    OfferActions offers_;
    WindowLifecycle lifecycle_;
    FileOpenChooser openChooser_; // 通用对话框1
    ComPtr<FileDropTarget> dropTarget_;
    bool dropsByMessage_ = false;
    // How many message boxes, prompts, Open dialogs and context menus are up, on any thread; and whether
    // a drop is being handled. A drop is taken only when both are clear.
    std::atomic<int> modalUp_{0};
    std::atomic<int> dropRunning_{0};
    const std::shared_ptr<PendingListEntries> pendingEntries_ = std::make_shared<PendingListEntries>();
    // Last, so destroyed first: the window's final messages still reach every member above.
    UniqueWindow window_;
};
