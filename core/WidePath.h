#pragma once
#include "core/Text.h"

#include <string>

// Paths for the wide file functions, converted from the ANSI code page as the ANSI calls convert them.
std::wstring wideFromAnsi(const Text& text);

// The form in which the wide file functions reach `path`. A path shorter than MAX_PATH characters stays
// as it is, so the system reads it by the same rules as the ANSI calls. A longer absolute one (the
// temporary file beside a profile whose own path just fits) gets the "\\?\" form that lifts the limit;
// as that form bypasses the system's path rules, the one rule such a path can need is applied here
// (trailing dots and spaces of the last part dropped), and a path that would need more ("/", ".", "..",
// an empty part, an inner part ending in a dot or space) stays as it is and fails as it always did.
std::wstring extendedLengthPath(const std::wstring& path);
