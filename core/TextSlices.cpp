#include "core/TextSlices.h"

#include <algorithm>
#include <cmath>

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

double timeTarget(double wholeSeconds) {
    return std::clamp(wholeSeconds * shareOfWhole, shortestTarget, longestTarget);
}

namespace {

// A slice ends at the line break before its budget, so a rest cut at exactly the budget would leave a
// sliver: a few percent over it is near enough.
constexpr double nearEnough = 1.02;

// Seconds a character costs, the share of the text already in included, as `last` showed.
double perCharacter(const Append& last) {
    return last.seconds / (static_cast<double>(last.size) + landingShare * static_cast<double>(last.offset));
}

} // namespace

std::size_t nextBudget(const Append& last, std::size_t textSize) {
    const double next = static_cast<double>(last.offset + last.size);
    const double grown = 2.0 * static_cast<double>(std::max(last.size, smallestBudget));
    // Never below the share of what is in: each append then spends at most half its time on it.
    const double least = std::max(static_cast<double>(smallestBudget), landingShare * next);
    double budget = grown;
    if (last.seconds > 0) {
        const double cost = perCharacter(last);
        budget = timeTarget(cost * static_cast<double>(textSize)) / cost - landingShare * next;
    }
    const double rest = static_cast<double>(textSize) - next;
    if (budget >= rest) return static_cast<std::size_t>(std::max(rest, 0.0));
    budget = std::max(std::min(budget, grown), least);
    const double slices = std::max(1.0, std::ceil(rest / (budget * nearEnough)));
    return static_cast<std::size_t>(std::ceil(rest / slices));
}

bool restFollowsAtOnce(const Append& last, std::size_t textSize) {
    const double next = static_cast<double>(last.offset + last.size);
    if (last.seconds <= 0 || next >= static_cast<double>(textSize)) return false;
    const double cost = perCharacter(last);
    const double rest = cost * (static_cast<double>(textSize) - next + landingShare * next);
    return last.seconds + rest <= timeTarget(cost * static_cast<double>(textSize));
}

} // namespace TextSlices
