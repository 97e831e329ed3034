#pragma once
#include <cstddef>
#include <string_view>

// A long text goes into the editor a slice at a time, so that the window answers between slices. Each
// slice ends at a line break and is sized by time. An append costs the time of its own characters plus a
// share of the text already in, which the edit control walks and re-analyses on every append, so the
// slices grow with the text: fewer, longer appends keep that share small.
namespace TextSlices {

// A text of up to this many characters goes in whole, with one set: under Wine, where the edit control
// takes about 1.2 microseconds a character, that is under half a second, and a slice costs more than its
// characters (about 8 ms an append, and a paint).
constexpr std::size_t wholeBudget = 384 * 1024;
// The first slice's budget in characters for a longer text: its time gives the control's cost.
constexpr std::size_t firstBudget = 128 * 1024;

// The first slice's budget for a text of `textSize` characters: all of it up to the whole budget.
constexpr std::size_t firstSlice(std::size_t textSize) {
    return textSize <= wholeBudget ? textSize : firstBudget;
}
constexpr std::size_t smallestBudget = 16 * 1024;
// What one character already in the editor adds to an append, in appended characters: the control walks
// its line list from the top to the place of the append. Measured at under 1 % with tens of MB in.
constexpr double landingShare = 0.01;
// An append aims at this share of the whole text's time, within these bounds in seconds. An append and
// the paint after it run over their target by up to about a third: the longest stays near 1.3 s, and
// below half a second while the whole text takes under seven.
constexpr double shareOfWhole = 1.0 / 20;
constexpr double shortestTarget = 0.3;
constexpr double longestTarget = 1.0;

// Where the slice that starts at `offset` ends: the end of the text when the rest fits in `budget`;
// otherwise just after the last line break within the budget, or, when the line runs past it, after the
// first break beyond (the end of the text if there is none). A line break is LF or a CR that no LF
// follows, so a CR LF pair is never split, nor is a surrogate pair.
std::size_t sliceEnd(std::wstring_view text, std::size_t offset, std::size_t budget);

// The seconds one append aims at when the whole text takes about `wholeSeconds`.
double timeTarget(double wholeSeconds);

// An append that was made: where it started, how many characters it put in, and how long it took.
struct Append {
    std::size_t offset;
    std::size_t size;
    double seconds;
};

// The next slice's budget after `last`, for a text of `textSize` characters: what fits in the time target
// at the cost just seen, at most twice the last slice, and never so little that the share of the text
// already in outweighs the slice's own characters. The rest of the text, when it fits in the target, goes
// in one append: a text that one set would put in within the target takes two steps, not a ramp of them.
// Otherwise the rest is cut in even slices within the budget, so that no short last slice costs a step of
// its own.
std::size_t nextBudget(const Append& last, std::size_t textSize);

// Whether the rest of the text after `last` goes in right after it, in the same step: both appends together
// take no longer than one append's target. A text that one set would put in within the target so goes in
// at one go, as soon as its first slice has shown what the edit control costs.
bool restFollowsAtOnce(const Append& last, std::size_t textSize);

} // namespace TextSlices
