#pragma once
#include <cstddef>
#include <string_view>

// A long text goes into the editor a slice at a time, so that the window answers between slices. Each
// slice ends at a line break, and its size follows the time the one before took: an append costs more the
// longer the text it lands on, so a fixed size would block longer and longer.
namespace TextSlices {

// The first slice's budget in characters. A text no longer than it goes in whole, in one step.
constexpr std::size_t firstBudget = 128 * 1024;
// Seconds one append aims at: short enough that the window answers between slices, long enough that what
// each append costs besides its characters stays small.
constexpr double timeTarget = 0.25;
constexpr std::size_t smallestBudget = 4 * 1024;

// Where the slice that starts at `offset` ends: the end of the text when the rest fits in `budget`;
// otherwise just after the last line break within the budget, or, when the line runs past it, after the
// first break beyond (the end of the text if there is none). A line break is LF or a CR that no LF
// follows, so a CR LF pair is never split, nor is a surrogate pair.
std::size_t sliceEnd(std::wstring_view text, std::size_t offset, std::size_t budget);

// The next slice's budget, from the last slice's size and the seconds its append took: what fits in the
// time target at the rate just seen, at most twice the last size and never below the smallest budget.
std::size_t nextBudget(std::size_t lastSize, double lastSeconds, double target = timeTarget);

} // namespace TextSlices
