#pragma once
#include "core/Text.h"

#include <string_view>

// Test texts as the bytes of a given encoding. Narrow literals are GBK bytes (the build's execution
// character set); u8 literals stay UTF-8.
inline Text utf8(std::u8string_view text) {
    return Text(reinterpret_cast<const char*>(text.data()), text.size());
}

inline Text utf16(std::u16string_view text, bool bigEndian) {
    Text bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? Text{high, low} : Text{low, high};
    }
    return bytes;
}

inline const Text utf8Mark = "\xEF\xBB\xBF", littleMark = "\xFF\xFE", bigMark = "\xFE\xFF";
