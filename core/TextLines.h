#pragma once
#include <cstddef>
#include <string_view>

namespace TextLines {

// Where the first half of a surrogate pair stands alone in `text`: a character no encoding holds.
// std::wstring_view::npos when there is none.
std::size_t firstLoneSurrogate(std::wstring_view text);

// The line that holds the character at `at`, counted from 1 as the editor shows lines: each CR LF, and
// each LF or CR alone, starts a new one.
std::size_t lineNumberAt(std::wstring_view text, std::size_t at);

// Where line `number` (from 1, as lineNumberAt counts) starts; where the last line starts when the text
// has fewer.
std::size_t lineStart(std::wstring_view text, std::size_t number);

} // namespace TextLines
