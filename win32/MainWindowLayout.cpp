#include "win32/MainWindowLayout.h"

#include "core/BuiltinTexts.h"
#include "core/TextEncoding.h"
#include "win32/DpiScale.h"
#include "win32/WindowDpi.h"

#include <commctrl.h>

#include <cstring>
#include <string>

namespace {

constexpr UINT_PTR subclassId = 1;

// Walks the menu tree with each item's command number: `visit(row, command)` for every item.
template <class Visit> void forEachItem(std::span<const MenuRow> tree, Visit&& visit) {
    int popup = 0, item = 0;
    for (const MenuRow& row : tree) {
        if (row.level == 0) {
            ++popup;
            item = 0;
            visit(row, 0);
        } else {
            visit(row, menuCommand(popup, ++item));
        }
    }
}

LRESULT CALLBACK groupBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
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

LRESULT CALLBACK rightButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
    if (message == WM_RBUTTONDOWN)
        (*reinterpret_cast<const std::function<void(int, int)>*>(data))(LOWORD(lParam), HIWORD(lParam));
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, rightButtonProcedure, subclassId);
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

HWND createMainWindow(HINSTANCE instance, WNDPROC procedure, HMENU menuBar, void* param) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = mainWindowClass;
    windowClass.hIcon = LoadIconA(instance, "DEFAULT_ICON");
    RegisterClassExA(&windowClass); // an earlier registration of the same class serves as well

    // At the system's DPI first; a monitor of its own scale shows only once the window exists.
    PixelSize size = windowSizeAtDpi(screenDpi());
    HWND window = CreateWindowExA(
        0, mainWindowClass, "Quillane", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
        (GetSystemMetrics(SM_CXSCREEN) - size.width) / 2, (GetSystemMetrics(SM_CYSCREEN) - size.height) / 2,
        size.width, size.height, nullptr, menuBar, instance, param);
    if (!window) return nullptr;
    // Shared icons from the executable's resources: the system frees them.
    auto icon = [instance](int size) {
        return reinterpret_cast<LPARAM>(
            LoadImageA(instance, "DEFAULT_ICON", IMAGE_ICON, size, size, LR_SHARED));
    };
    SendMessageA(window, WM_SETICON, ICON_BIG, icon(GetSystemMetrics(SM_CXICON)));
    SendMessageA(window, WM_SETICON, ICON_SMALL, icon(GetSystemMetrics(SM_CXSMICON)));
    size = windowSizeAtDpi(dpiOfWindow(window));
    RECT frame{};
    GetWindowRect(window, &frame);
    if (frame.right - frame.left != size.width || frame.bottom - frame.top != size.height)
        MoveWindow(window, (GetSystemMetrics(SM_CXSCREEN) - size.width) / 2,
                   (GetSystemMetrics(SM_CYSCREEN) - size.height) / 2, size.width, size.height, FALSE);
    return window;
}

// One popup per visible level-0 row; the hidden row and its items stay off the bar.
UniqueMenu buildMenuBar(std::span<const MenuRow> tree) {
    UniqueMenu bar(CreateMenu());
    if (!bar) return bar;
    HMENU popup = nullptr;
    bool failed = false;
    forEachItem(tree, [&](const MenuRow& row, int command) {
        if (failed) return;
        if (row.level == 0) {
            popup = nullptr;
            if (row.hidden) return;
            UniqueMenu created(CreatePopupMenu());
            if (!created || !AppendMenuA(bar.get(), MF_POPUP | MF_STRING,
                                         reinterpret_cast<UINT_PTR>(created.get()), row.text)) {
                failed = true;
                return;
            }
            popup = created.release(); // the bar destroys it from now on
        } else if (popup) {
            AppendMenuA(popup, MF_STRING, static_cast<UINT_PTR>(command), row.text);
        }
    });
    return failed ? UniqueMenu() : std::move(bar);
}

UniqueMenu buildHiddenMenu(std::span<const MenuRow> tree) {
    UniqueMenu popup(CreatePopupMenu());
    if (!popup) return popup;
    bool inHidden = false;
    forEachItem(tree, [&](const MenuRow& row, int command) {
        if (row.level == 0)
            inHidden = row.hidden;
        else if (inHidden)
            AppendMenuA(popup.get(), MF_STRING, static_cast<UINT_PTR>(command), row.text);
    });
    return popup;
}

const MenuRow* menuItem(std::span<const MenuRow> tree, int command) {
    const MenuRow* found = nullptr;
    forEachItem(tree, [&](const MenuRow& row, int rowCommand) {
        if (row.level > 0 && rowCommand == command) found = &row;
    });
    return found;
}

bool createControls(HWND window, HINSTANCE instance, unsigned dpi, HFONT font, ControlHandles& made) {
    for (std::size_t i = 0; i < made.size(); ++i) {
        const ControlRow& row = controlLayout[i];
        const PixelRect place = controlRectAtDpi(row, dpi);
        HWND parent = row.parent ? controlOf(made, row.parent) : window;
        const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | row.style;
        auto* id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id));
        if (!row.unicode) {
            made[i] = CreateWindowExA(row.extendedStyle, row.className, row.text, style, place.x, place.y,
                                      place.width, place.height, parent, id, instance, nullptr);
        } else {
            // The table's texts are ANSI; a Unicode control's class and text are plain ASCII there.
            const std::wstring className(row.className, row.className + std::strlen(row.className));
            const std::wstring text(row.text, row.text + std::strlen(row.text));
            made[i] = CreateWindowExW(row.extendedStyle, className.c_str(), text.c_str(), style, place.x,
                                      place.y, place.width, place.height, parent, id, instance, nullptr);
        }
        if (!made[i]) return false;
        SendMessageA(made[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

void placeControls(const ControlHandles& made, unsigned dpi, HFONT font) {
    for (std::size_t i = 0; i < made.size(); ++i) {
        const PixelRect place = controlRectAtDpi(controlLayout[i], dpi);
        SendMessageA(made[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetWindowPos(made[i], nullptr, place.x, place.y, place.width, place.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The list sets its item height from the new font; the form's extra pixel comes on top again.
    raiseListItemHeight(controlOf(made, ControlId::profileList));
}

void raiseListItemHeight(HWND list) {
    const LRESULT itemHeight = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(itemHeight + 1, 0));
}

HWND controlOf(const ControlHandles& made, int id) {
    for (std::size_t i = 0; i < made.size(); ++i)
        if (controlLayout[i].id == id) return made[i];
    return nullptr;
}

void putInFormState(HWND list, HWND editor) {
    const Text& initialText = BuiltinTexts::initialEditorText();
    if (!initialText.empty())
        SetWindowTextW(editor,
                       decodeText(initialText.data(), initialText.size(), TextEncoding::Ansi).c_str());
    for (const Text& entry : BuiltinTexts::initialListItems())
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    raiseListItemHeight(list);
    SendMessageA(list, LB_SETCURSEL, 0, 0); // sends no LBN_SELCHANGE
    SendMessageA(editor, EM_LIMITTEXT, 0, 0);
    SendMessageA(editor, EM_SETSEL, 0, 0);
    SendMessageA(editor, EM_SCROLLCARET, 0, 0);
}

void passChildMessagesToParent(HWND groupBox) {
    SetWindowSubclass(groupBox, groupBoxProcedure, subclassId, 0);
}

void watchRightButton(HWND list, const std::function<void(int x, int y)>* pressed) {
    SetWindowSubclass(list, rightButtonProcedure, subclassId, reinterpret_cast<DWORD_PTR>(pressed));
}
