#pragma once
#include "win32/WindowHandles.h"

#include <windows.h>

// The DPI the system draws `window` at: GetDpiForWindow where the system has it (Windows 10 1607 and
// later, where each monitor has its own), else the screen's, which is then every window's.
unsigned dpiOfWindow(HWND window);
// The system DPI, as the screen's device context reports it; the stock fonts are made at it.
unsigned screenDpi();
// DEFAULT_GUI_FONT as drawn at `dpi`; empty when the stock font itself has that size.
UniqueFont guiFontAtDpi(unsigned dpi);
