/*
 * Converts form measurements and font heights to another DPI, with every overload ending in the
 * same integer rounding so that equal lengths scale equally.
 */
#include "win32/DpiScale.h"

namespace {

// Division truncates toward zero, so half the divisor is first added away from zero: 2 at 120 DPI
// gives (240 + 48) / 96 = 3, and -2 gives -3. The divisor must be positive.
int mulDiv(int value, int multiplier, int divisor) {
    const long long product = static_cast<long long>(value) * multiplier;
    const long long half = divisor / 2;
    return static_cast<int>((product < 0 ? product - half : product + half) / divisor);
}

} // namespace

int scaledToDpi(int pixelsAtFormDpi, unsigned dpi) {
    return mulDiv(pixelsAtFormDpi, static_cast<int>(dpi), static_cast<int>(formDpi));
}

// Each field is rounded alone: at 120 DPI, x 2 and width 2 end at 6, though 4 scales to 5.
PixelRect scaledToDpi(const PixelRect& atFormDpi, unsigned dpi) {
    return {scaledToDpi(atFormDpi.x, dpi), scaledToDpi(atFormDpi.y, dpi), scaledToDpi(atFormDpi.width, dpi),
            scaledToDpi(atFormDpi.height, dpi)};
}

PixelSize scaledToDpi(const PixelSize& atFormDpi, unsigned dpi) {
    return {scaledToDpi(atFormDpi.width, dpi), scaledToDpi(atFormDpi.height, dpi)};
}

int fontHeightAtDpi(int heightAtFromDpi, unsigned fromDpi, unsigned dpi) {
    if (fromDpi == 0) return heightAtFromDpi;
    return mulDiv(heightAtFromDpi, static_cast<int>(dpi), static_cast<int>(fromDpi));
}

PixelSize windowSizeAtDpi(unsigned dpi) {
    return scaledToDpi(PixelSize{windowWidth, windowHeight}, dpi);
}

PixelRect controlRectAtDpi(const ControlRow& row, unsigned dpi) {
    return scaledToDpi(PixelRect{row.x, row.y, row.width, row.height}, dpi);
}
