#pragma once
#include "win32/ControlIds.h"
#include "win32/WindowHandles.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <functional>
#include <span>

class MainWindow;

// The form's outer size of the main window, frame and caption included, at 96 DPI.
constexpr int windowWidth = 661;
constexpr int windowHeight = 484;

// Creates the main window, invisible, with the form's title, styles, size at its DPI and centred position,
// its icons, and `menuBar`; `procedure` gets `param` on WM_NCCREATE. Null on failure.
HWND createMainWindow(HINSTANCE instance, WNDPROC procedure, HMENU menuBar, void* param);

// A row of the menu tree: level 0 is a popup on the menu bar, level 1 an item of the popup above it,
// which runs `reaction` when chosen. A hidden popup stays off the bar: its items form the profile list's
// context menu. An item's command number is menuCommand of its place (win32/ControlIds.h).
struct MenuRow {
    int level;
    const char* text;
    void (*reaction)(MainWindow& window) = nullptr;
    bool hidden = false;
};

UniqueMenu buildMenuBar(std::span<const MenuRow> tree);
// The items under the hidden popup, in order.
UniqueMenu buildHiddenMenu(std::span<const MenuRow> tree);
// The item whose command number is `command`; null when there is none.
const MenuRow* menuItem(std::span<const MenuRow> tree, int command);

// A control of the form, in the parent's client area at 96 DPI (scaled to the window's DPI: DpiScale.h).
// Every control also has WS_CHILD and WS_CLIPSIBLINGS and the window's font.
struct ControlRow {
    int id;
    int parent; // 0 for the window itself, else the id of a control made before
    const char* className;
    const char* text;
    int x, y, width, height;
    DWORD style;
    DWORD extendedStyle = 0;
    bool unicode = false; // made as a Unicode window
};

constexpr DWORD pushButtonStyle =
    WS_VISIBLE | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER | WS_TABSTOP;
constexpr DWORD groupBoxStyle = WS_VISIBLE | BS_GROUPBOX | BS_LEFT;

// The visible controls, in the order of the form; the list and the editor are children of their group
// boxes, as there.
inline constexpr ControlRow controlLayout[] = {
    {ControlId::saveProfileButton, 0, "BUTTON", "保存自定hosts", 5, 303, 130, 39,
     pushButtonStyle | WS_DISABLED},
    {ControlId::profileGroup, 0, "BUTTON", "自定hosts表", 1, -2, 135, 274, groupBoxStyle},
    {ControlId::profileList, ControlId::profileGroup, "LISTBOX", "", 5, 15, 125, 251,
     WS_VISIBLE | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
     WS_EX_CLIENTEDGE},
    {ControlId::manualEditBox, 0, "BUTTON", "可以人工修改", 17, 281, 96, 15,
     WS_VISIBLE | BS_AUTOCHECKBOX | BS_MULTILINE | BS_LEFT | BS_VCENTER | WS_TABSTOP},
    {ControlId::saveSystemButton, 0, "BUTTON", "保存到系统", 5, 388, 130, 39, pushButtonStyle},
    {ControlId::editorGroup, 0, "BUTTON", "hosts", 138, -2, 515, 434, groupBoxStyle},
    // A Unicode control, so that it shows the characters of every encoding a hosts file comes in.
    {ControlId::editor, ControlId::editorGroup, "EDIT", "", 4, 11, 505, 415,
     WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | ES_READONLY,
     WS_EX_CLIENTEDGE, true},
    {ControlId::fillXpButton, 0, "BUTTON", "填入xp默认hosts", 5, 345, 130, 39, pushButtonStyle},
};

using ControlHandles = std::array<HWND, std::size(controlLayout)>;

// Creates the controls of controlLayout on `window`, in table order, at their places at `dpi` and with
// `font`; false when one could not be made.
bool createControls(HWND window, HINSTANCE instance, unsigned dpi, HFONT font, ControlHandles& made);
// Puts the controls made at their places at `dpi`, with `font`: the window moved to a monitor of another
// scale.
void placeControls(const ControlHandles& made, unsigned dpi, HFONT font);
// The form's list items are a pixel higher than the font makes them.
void raiseListItemHeight(HWND list);
// The handle of the control `id` among those made.
HWND controlOf(const ControlHandles& made, int id);

// The list's fixed entries with entry 0 selected, and the empty editor with the caret at its start.
void putInFormState(HWND list, HWND editor);

// The standard group box keeps its children's notifications and colour questions to itself: this one
// passes them to its parent, and fills its inside with the window's background.
void passChildMessagesToParent(HWND groupBox);
// Calls `pressed` with the point of every right button press in `list`, before the list sees it.
// `pressed` must live as long as the list.
void watchRightButton(HWND list, const std::function<void(int x, int y)>* pressed);
