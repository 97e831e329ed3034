#pragma once
#include "core/Text.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace driver {

// What the screen shows of a window, top row first, 32 bits a pixel.
class Screenshot {
  public:
    explicit Screenshot(HWND window);
    // The smallest rectangle (screen coordinates) around the dark pixels, the text, inside `area`.
    std::optional<RECT> inkIn(const RECT& area) const;
    // As a BMP in the working folder's artifacts folder, which the build keeps for a failure's diagnosis.
    void save(const Text& name) const;

  private:
    RECT rect_{};
    int width_ = 0, height_ = 0;
    BITMAPINFOHEADER info_{};
    std::vector<DWORD> pixels_;
};

} // namespace driver
