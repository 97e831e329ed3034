#pragma once
#include "core/Text.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Finding and replacing in the editor's characters, as the Find and Replace dialogs ask.
namespace TextSearch {

struct Options {
    bool matchCase = false;
    bool down = true;
};

// Whether `what` stands at `at` of `text`; without matchCase, letters match in either case.
bool matchesAt(std::wstring_view text, std::size_t at, std::wstring_view what, bool matchCase);

// Where the next match of `what` starts, seen from the selection [selectionStart, selectionEnd): going
// down, the first one starting at or after its end; going up, the last one starting before its start.
// Past an end of the text the search goes on from the other end. None when `what` is empty or nowhere.
std::optional<std::size_t> find(std::wstring_view text, std::wstring_view what, std::size_t selectionStart,
                                std::size_t selectionEnd, Options options);

// `text` with every match of `what`, taken from the start without overlap, replaced by `with`; `replaced`
// says how many there were.
WideText replaceAll(std::wstring_view text, std::wstring_view what, std::wstring_view with, bool matchCase,
                    std::size_t& replaced);

} // namespace TextSearch
