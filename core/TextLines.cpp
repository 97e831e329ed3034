#include "core/TextLines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace TextLines {
namespace {

bool isHigh(wchar_t unit) {
    return (unit & 0xFC00) == 0xD800;
}
bool isLow(wchar_t unit) {
    return (unit & 0xFC00) == 0xDC00;
}

// Whether any of the four UTF-16 units in `word` is a surrogate (D800-DFFF).
bool anySurrogate(std::uint64_t word) {
    const std::uint64_t x = (word & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull; // 0 where one is
    return ((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) != 0;
}

} // namespace

std::size_t firstLoneSurrogate(std::wstring_view text) {
    const wchar_t* units = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Four units at a time while none is a surrogate: a large text is mostly ASCII.
        if (sizeof(wchar_t) == 2 && i + 4 <= size) {
            std::uint64_t word;
            std::memcpy(&word, units + i, 8);
            if (!anySurrogate(word)) {
                i += 4;
                continue;
            }
        }
        const wchar_t unit = units[i];
        if (isHigh(unit) && i + 1 < size && isLow(units[i + 1])) {
            i += 2;
            continue;
        }
        if (isHigh(unit) || isLow(unit)) return i;
        ++i;
    }
    return std::wstring_view::npos;
}

std::size_t lineNumberAt(std::wstring_view text, std::size_t at) {
    const std::size_t end = std::min(at, text.size());
    std::size_t line = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == L'\n' || (text[i] == L'\r' && (i + 1 >= text.size() || text[i + 1] != L'\n'))) ++line;
    }
    return line;
}

std::size_t lineStart(std::wstring_view text, std::size_t number) {
    std::size_t start = 0;
    for (std::size_t line = 1, i = 0; line < number && i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        if (text[i] != L'\n' && text[i] != L'\r') continue;
        start = i + 1;
        ++line;
    }
    return start;
}

} // namespace TextLines
