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

struct BudgetCase {
    std::size_t lastSize;
    double lastSeconds;
    std::size_t expected;
};

class NextBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(NextBudget, FitsTheTimeTargetAtTheRateJustSeen) {
    const BudgetCase& c = GetParam();
    EXPECT_EQ(TextSlices::nextBudget(c.lastSize, c.lastSeconds, 0.25), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NextBudget,
                         ::testing::Values(BudgetCase{100000, 0.25, 100000}, BudgetCase{100000, 0.5, 50000},
                                           BudgetCase{100000, 0.2, 125000},
                                           // Growth is at most twice the last size, also for a
                                           // slice too quick to time.
                                           BudgetCase{100000, 0.01, 200000}, BudgetCase{100000, 0, 200000},
                                           // A slow machine still moves on by a useful amount.
                                           BudgetCase{8192, 30, TextSlices::smallestBudget}));

} // namespace
