#include "core/TextSlices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EndCase {
    const wchar_t* text;
    std::size_t offset;
    std::size_t budget;
    std::size_t expected;
};

class SliceEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SliceEnd, FallsOnALineBreakWithinTheBudget) {
    const EndCase& c = GetParam();
    EXPECT_EQ(TextSlices::sliceEnd(c.text, c.offset, c.budget), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SliceEnd,
    ::testing::Values(
        // The rest fits: all of it, at once.
        EndCase{L"aa\nbb", 0, 5, 5}, EndCase{L"aa\nbb", 0, 100, 5}, EndCase{L"aa\nbb\ncc", 3, 5, 8},
        EndCase{L"aa\nbb", 5, 3, 5}, EndCase{L"", 0, 3, 0},
        // The last line break within the budget.
        EndCase{L"aa\nbb\ncc", 0, 7, 6}, EndCase{L"aa\nbb\ncc", 0, 6, 6}, EndCase{L"aa\nbb\ncc\ndd", 3, 4, 6},
        // CR LF stays whole; a CR alone closes a line.
        EndCase{L"ab\r\ncd\r\nef", 0, 7, 4}, EndCase{L"ab\r\ncd\r\nef", 0, 3, 4},
        EndCase{L"ab\rcd\ref", 0, 4, 3},
        // A line longer than the budget goes whole; without any break the rest goes whole.
        EndCase{L"abcdefgh\nij", 0, 3, 9}, EndCase{L"aa\nbbbbbb\ncc", 3, 2, 10},
        EndCase{L"abcdefgh", 0, 3, 8},
        // A budget of nothing still moves on by a line.
        EndCase{L"a\nb\nc", 0, 0, 2},
        // U+D83D U+DE00 is one character: a break is never inside it.
        EndCase{L"\xD83D\xDE00\n\xD83D\xDE00\xD83D\xDE00\n", 0, 5, 3}));

TEST(TextSlices, SlicesPutTheWholeTextBackTogetherAtEveryBudget) {
    const std::wstring text =
        L"127.0.0.1 localhost\r\n\r\n# \x4E2D\x6587\r\rx\n\n0.0.0.0 ads.example\r\nlast";
    for (std::size_t budget = 0; budget <= text.size() + 1; ++budget) {
        std::wstring joined;
        for (std::size_t offset = 0; offset < text.size();) {
            const std::size_t end = TextSlices::sliceEnd(text, offset, budget);
            ASSERT_GT(end, offset) << "budget " << budget;
            if (end < text.size()) {
                const wchar_t last = text[end - 1];
                EXPECT_TRUE(last == L'\n' || (last == L'\r' && text[end] != L'\n'))
                    << "budget " << budget << " cuts at " << end;
            }
            joined.append(text, offset, end - offset);
            offset = end;
        }
        EXPECT_EQ(joined, text) << "budget " << budget;
    }
}

TEST(TextSlices, AnAppendAimsAtATwelfthOfTheWholeTimeWithinBounds) {
    EXPECT_EQ(TextSlices::timeTarget(1), TextSlices::shortestTarget);
    EXPECT_DOUBLE_EQ(TextSlices::timeTarget(6), 0.5);
    EXPECT_DOUBLE_EQ(TextSlices::timeTarget(12), 1.0);
    EXPECT_EQ(TextSlices::timeTarget(60), TextSlices::longestTarget);
}

struct BudgetCase {
    TextSlices::Append last;
    std::size_t textSize;
    double expected;
};

class NextBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(NextBudget, FitsTheTimeTargetAtTheCostJustSeen) {
    const BudgetCase& c = GetParam();
    EXPECT_NEAR(static_cast<double>(TextSlices::nextBudget(c.last, c.textSize)), c.expected, 1.0);
}

// At one microsecond a character, a share of 0.03 of the text already in, and targets of a twelfth of
// the whole text's time.
INSTANTIATE_TEST_SUITE_P(
    Table, NextBudget,
    ::testing::Values(
        // 6 s in all: half a second an append, less the share of what is in.
        BudgetCase{{1000000, 400000, 0.43}, 6000000, 500000 - 0.03 * 1400000},
        // Growth is at most twice the last slice, also for one too quick to time.
        BudgetCase{{0, 100000, 0.1}, 6000000, 200000}, BudgetCase{{0, 100000, 0}, 6000000, 200000},
        // 20 s in all: the longest target.
        BudgetCase{{10000000, 500000, 0.8}, 20000000, 1000000 - 0.03 * 10500000},
        // When the share of what is in fills the target, the slice still matches that share.
        BudgetCase{{20000000, 16384, 2.0}, 30000000, 0.03 * 20016384},
        // A slow machine still moves on by the smallest budget.
        BudgetCase{{0, 16384, 30}, 200000, TextSlices::smallestBudget}));

} // namespace
