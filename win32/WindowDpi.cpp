#include "win32/WindowDpi.h"

#include "core/SystemLibraries.h"
#include "win32/DpiScale.h"

namespace {
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
} // namespace

unsigned dpiOfWindow(HWND window) {
    // Looked up: Windows 7 and 8 have no such function, and the program starts there too.
    static const auto getDpiForWindow =
        systemFunction<GetDpiForWindowFn>(loadSystemLibrary("user32.dll"), "GetDpiForWindow");
    const unsigned dpi = getDpiForWindow ? getDpiForWindow(window) : 0;
    return dpi ? dpi : screenDpi();
}

unsigned screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : formDpi;
}

UniqueFont guiFontAtDpi(unsigned dpi) {
    const unsigned systemDpi = screenDpi();
    if (dpi == systemDpi) return UniqueFont();
    LOGFONTA font{};
    if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) return UniqueFont();
    font.lfHeight = fontHeightAtDpi(font.lfHeight, systemDpi, dpi);
    font.lfWidth = fontHeightAtDpi(font.lfWidth, systemDpi, dpi);
    return UniqueFont(CreateFontIndirectA(&font));
}
