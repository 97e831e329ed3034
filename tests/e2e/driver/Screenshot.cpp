#include "tests/e2e/driver/Screenshot.h"

#include "tests/support/TempFolder.h"

#include <algorithm>

namespace driver {

Screenshot::Screenshot(HWND window) {
    GetWindowRect(window, &rect_);
    width_ = rect_.right - rect_.left;
    height_ = rect_.bottom - rect_.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width_, height_);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width_, height_, screen, rect_.left, rect_.top, SRCCOPY);
    SelectObject(memory, old);
    info_.biSize = sizeof info_;
    info_.biWidth = width_;
    info_.biHeight = -height_;
    info_.biPlanes = 1;
    info_.biBitCount = 32;
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    GetDIBits(memory, bitmap, 0, height_, pixels_.data(), reinterpret_cast<BITMAPINFO*>(&info_),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (DWORD& pixel : pixels_)
        pixel |= 0xFF000000; // opaque, for the viewers that read the fourth byte as alpha
}

std::optional<RECT> Screenshot::inkIn(const RECT& area) const {
    std::optional<RECT> ink;
    for (LONG y = std::max(area.top, rect_.top); y < std::min(area.bottom, rect_.bottom); ++y)
        for (LONG x = std::max(area.left, rect_.left); x < std::min(area.right, rect_.right); ++x) {
            const DWORD p = pixels_[static_cast<std::size_t>(y - rect_.top) * width_ + (x - rect_.left)];
            if ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) >= 3 * 100) continue;
            if (!ink) ink = RECT{x, y, x + 1, y + 1};
            ink->left = std::min(ink->left, x);
            ink->top = std::min(ink->top, y);
            ink->right = std::max(ink->right, x + 1);
            ink->bottom = std::max(ink->bottom, y + 1);
        }
    return ink;
}

void Screenshot::save(const Text& name) const {
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info_;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels_.size() * sizeof(DWORD));
    Text bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info_), sizeof info_);
    bytes.append(reinterpret_cast<const char*>(pixels_.data()), pixels_.size() * sizeof(DWORD));
    CreateDirectoryA("artifacts", nullptr);
    writeFileBytes("artifacts\\" + name, bytes);
}

} // namespace driver
