#include "core/TextSlices.h"

#include <algorithm>

namespace TextSlices {

namespace {

// A slice may end at `end` (0 < end < size) when the character before it closes a line.
bool endsLine(std::wstring_view text, std::size_t end) {
    const wchar_t last = text[end - 1];
    return last == L'\n' || (last == L'\r' && text[end] != L'\n');
}

} // namespace

std::size_t sliceEnd(std::wstring_view text, std::size_t offset, std::size_t budget) {
    if (offset >= text.size()) return text.size();
    budget = std::max<std::size_t>(budget, 1);
    if (text.size() - offset <= budget) return text.size();
    const std::size_t limit = offset + budget;
    for (std::size_t end = limit; end > offset; --end)
        if (endsLine(text, end)) return end;
    for (std::size_t end = limit + 1; end < text.size(); ++end)
        if (endsLine(text, end)) return end;
    return text.size();
}

std::size_t nextBudget(std::size_t lastSize, double lastSeconds, double target) {
    const double grown = 2.0 * static_cast<double>(lastSize);
    const double fitting = lastSeconds > 0 ? static_cast<double>(lastSize) * target / lastSeconds : grown;
    return static_cast<std::size_t>(std::max(std::min(fitting, grown), static_cast<double>(smallestBudget)));
}

} // namespace TextSlices
