#pragma once
#include "core/Text.h"
#include "core/TextEncoding.h"

#include <cstddef>

// The characters of a text in the ANSI code page (narrow literals are GBK).
inline WideText wide(const Text& ansi) {
    return decodeText(ansi.data(), ansi.size(), TextEncoding::Ansi);
}

// Wine reports the archive bit on every file whatever was set; Windows keeps exactly what was written.
inline int withoutArchive(int attributes) {
    return attributes < 0 ? attributes : attributes & ~0x20;
}

// Numbered hosts lines until the text holds at least `size` bytes: each line is `format` given
// (n % 250 + 1, n) for its number n, so that an address part and a unique name can be had.
Text hostsLines(const char* format, std::size_t size);
