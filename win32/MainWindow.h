#pragma once
#include "editor/EditorCommands.h"
#include "editor/EditorController.h"
#include "editor/EditorView.h"
#include "offers/PartnerOfferHooks.h"
#include "win32/Dialogs.h"

#include <windows.h>

#include <functional>
#include <map>
#include <vector>

// The menu items that take an attached action.
enum class MenuItem { MakerTool, VideoPlayer };

// What the window hands to the start-up and shutdown sequence.
struct WindowLifecycle {
    std::function<void()> closeRequested; // WM_CLOSE, before the window is destroyed
    std::function<void()> sessionEnding;  // WM_QUERYENDSESSION, once the default answer is yes
    std::function<void()> destroyed;      // WM_DESTROY
};

// The program's only top-level window. It realises EditorView on Win32 controls and turns every
// notification into one call of the controller, the commands, the lifecycle or an attached action; it
// decides nothing about hosts texts or files.
class MainWindow final : public EditorView, public MakerToolItem {
  public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The reactions; until they are connected, notifications go nowhere.
    void connect(EditorController& controller, EditorCommands& commands, WindowLifecycle lifecycle);

    // Creates the window with its menu and controls in their initial state, invisible. False on failure.
    bool createHidden();
    void show();
    HWND windowHandle() const { return window_; }
    // The reaction of a menu item that has none of its own ("Kalvex", "暴风影音"); replaces an earlier one.
    void attachMenuAction(MenuItem item, std::function<void()> action);
    // Esc closes, Tab and Shift+Tab run the Tab ring; true when the message is consumed.
    bool preTranslate(const MSG& message);

    WideText editorText() override;
    void writeEditorText(const WideText& text) override;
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
    void onCommand(WORD id, WORD code);
    HWND createControl(HWND parent, const char* className, const char* text, DWORD style, DWORD extendedStyle,
                       int x, int y, int width, int height, int id);
    std::vector<HWND> tabRing() const;
    void restoreFocus();

    HINSTANCE instance_;
    HWND window_ = nullptr;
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
    bool writingEditor_ = false;

    EditorController* controller_ = nullptr;
    EditorCommands* commands_ = nullptr;
    WindowLifecycle lifecycle_;
    std::map<MenuItem, std::function<void()>> attachedActions_;
    FileOpenChooser openChooser_; // 通用对话框1
};
