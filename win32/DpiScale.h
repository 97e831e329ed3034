#pragma once
#include "win32/MainWindowLayout.h"

// The window's form is drawn in pixels at 96 DPI; at another display scale every position, size and font
// height grows with the DPI, rounded as MulDiv rounds (to the nearest, halves away from zero).

constexpr unsigned formDpi = 96;

struct PixelRect {
    int x, y, width, height;
    bool operator==(const PixelRect&) const = default;
};
struct PixelSize {
    int width, height;
    bool operator==(const PixelSize&) const = default;
};

int scaledToDpi(int pixelsAtFormDpi, unsigned dpi);
PixelRect scaledToDpi(const PixelRect& atFormDpi, unsigned dpi);
PixelSize scaledToDpi(const PixelSize& atFormDpi, unsigned dpi);
// A font height given at `fromDpi` (the stock fonts come at the system's DPI), at `dpi`.
int fontHeightAtDpi(int heightAtFromDpi, unsigned fromDpi, unsigned dpi);

// The main window's outer size, frame and caption included, at `dpi`.
PixelSize windowSizeAtDpi(unsigned dpi);
// A control's rectangle in its parent's client area at `dpi`: the list and the editor sit inside their
// group boxes.
PixelRect controlRectAtDpi(const ControlRow& row, unsigned dpi);
