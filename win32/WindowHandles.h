#pragma once
#include "core/Handles.h"

#include <windows.h>

// Owners of a window, of a menu that no window holds, and of a font.
struct WindowTraits {
    using Raw = HWND;
    static Raw invalid() { return nullptr; }
    static bool valid(Raw h) { return h != nullptr; }
    static bool close(Raw h) { return DestroyWindow(h) != FALSE; }
};
struct MenuTraits {
    using Raw = HMENU;
    static Raw invalid() { return nullptr; }
    static bool valid(Raw h) { return h != nullptr; }
    static bool close(Raw h) { return DestroyMenu(h) != FALSE; }
};

struct FontTraits {
    using Raw = HFONT;
    static Raw invalid() { return nullptr; }
    static bool valid(Raw h) { return h != nullptr; }
    static bool close(Raw h) { return DeleteObject(h) != FALSE; }
};

using UniqueWindow = UniqueOwner<WindowTraits>;
// A menu that a window's menu bar or another menu takes over must be released to it.
using UniqueMenu = UniqueOwner<MenuTraits>;
// A font outlives every window it is set on: a control draws with the handle it was given.
using UniqueFont = UniqueOwner<FontTraits>;
