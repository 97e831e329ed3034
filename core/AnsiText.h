#pragma once
#include "core/Text.h"

#include <cstddef>

// Position of the last backslash of `text`, walking it in the system's ANSI code page: the second byte
// of a double-byte character (which may be 0x5C in GBK) is never taken for a backslash.
// Text::npos when there is none.
std::size_t findLastBackslash(const Text& text);
