#include "core/AnsiText.h"

#include <windows.h>

std::size_t findLastBackslash(const Text& text) {
    std::size_t found = Text::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            found = i;
        } else if (IsDBCSLeadByte(byte) && i + 1 < text.size()) {
            ++i; // the trail byte belongs to this character
        }
    }
    return found;
}
