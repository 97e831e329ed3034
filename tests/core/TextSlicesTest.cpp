#include "core/TextSlices.h"
#include "core/TextEncoding.h"
#include "tests/support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
        // A budget that ends inside U+D83D U+DE00, with no line end before it: the slice runs on to the
        // line end after the pair, never stopping at the budget.
        EndCase{L"a\xD83D\xDE00"
                L"b\nc",
                0, 2, 5},
        EndCase{L"a\nb\xD83D\xDE00"
                L"c\r\nd",
                2, 2, 8}));

// Every budget on a text with each kind of line end, against the line ends counted by hand: a slice
// ends at the last of them within its budget, or the first beyond it, or at the end of the text.
TEST(TextSlices, EverySliceEndsAtTheLastLineEndItsBudgetAllows) {
    const std::wstring text =
        L"127.0.0.1 localhost\r\n\r\n# \x4E2D\x6587\r\rx\n\n0.0.0.0 ads.example\r\nlast";
    const std::vector<std::size_t> lineEnds = {21, 23, 28, 29, 31, 32, 53};
    ASSERT_EQ(text.size(), 57u);
    for (std::size_t budget = 0; budget <= text.size() + 1; ++budget) {
        for (std::size_t offset = 0; offset < text.size();) {
            const std::size_t limit = offset + std::max<std::size_t>(budget, 1);
            std::size_t expected = text.size();
            if (limit < text.size()) {
                std::size_t within = 0, beyond = text.size();
                for (const std::size_t end : lineEnds) {
                    if (end > offset && end <= limit) within = end;
                    if (end > limit && beyond == text.size()) beyond = end;
                }
                expected = within ? within : beyond;
            }
            const std::size_t end = TextSlices::sliceEnd(text, offset, budget);
            ASSERT_EQ(end, expected) << "budget " << budget << " from " << offset;
            offset = end;
        }
    }
}

struct BytesCase {
    const char* name;
    Text bytes;
    TextEncoding encoding;
};

// A text decoded a slice at a time from its bytes, at every budget: each slice is the one sliceEnd cuts
// from the whole decoded text, so no slice splits a character of several bytes or units, nor a CR LF,
// whatever the byte order mark, the line breaks of the file or the bytes after its text.
TEST(TextSlices, SlicesDecodedFromTheBytesAreTheSlicesOfTheWholeText) {
    const BytesCase cases[] = {
        {"GBK", "# 中文\r\n0.0.0.0 广告.example\n\n\r1.1.1.1\t\x81\r\n\x81\n尾", TextEncoding::Ansi},
        {"UTF-8 with mark", utf8Mark + utf8(u8"# 注释 😀\r\r\n한국\n\xC3\r\nend"), TextEncoding::Utf8Bom},
        {"UTF-16 LE", littleMark + utf16(u"a😀\r\n中\rb\n\n😀😀\r\nc", false), TextEncoding::Utf16Le},
        {"UTF-16 BE, odd byte", bigMark + utf16(u"x\r\n😀\ny", true) + "\x01", TextEncoding::Utf16Be},
        {"text ends at a zero byte", std::string("ab\r\ncd\0ef\r\n", 10), TextEncoding::Ansi},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const char* data = c.bytes.data();
        const std::size_t size = c.bytes.size();
        const std::wstring whole = decodeText(data, size, c.encoding);
        ASSERT_EQ(decodedSize(data, size, c.encoding), whole.size());
        const std::size_t textEnd = textByteCount(data, size, c.encoding);
        for (std::size_t budget = 0; budget <= whole.size() + 1; ++budget) {
            std::wstring slice;
            std::size_t offset = 0, at = 0;
            do {
                at = decodeLines(data, size, c.encoding, at, budget, slice);
                const std::size_t end = TextSlices::sliceEnd(whole, offset, budget);
                ASSERT_EQ(slice, whole.substr(offset, end - offset))
                    << "budget " << budget << " from " << offset;
                offset = end;
            } while (at < textEnd);
            EXPECT_EQ(offset, whole.size()) << "budget " << budget;
        }
    }
}

TEST(TextSlices, ATextUpToTheWholeBudgetIsItsOwnFirstSlice) {
    EXPECT_EQ(TextSlices::firstSlice(0), 0u);
    EXPECT_EQ(TextSlices::firstSlice(341046), 341046u);
    EXPECT_EQ(TextSlices::firstSlice(TextSlices::wholeBudget), TextSlices::wholeBudget);
    EXPECT_EQ(TextSlices::firstSlice(TextSlices::wholeBudget + 1), TextSlices::firstBudget);
}

TEST(TextSlices, AnAppendAimsAtATwentiethOfTheWholeTimeWithinBounds) {
    EXPECT_EQ(TextSlices::timeTarget(1), TextSlices::shortestTarget);
    EXPECT_DOUBLE_EQ(TextSlices::timeTarget(10), 0.5);
    EXPECT_DOUBLE_EQ(TextSlices::timeTarget(20), 1.0);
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

// At one microsecond a character, a share of 0.01 of the text already in, and targets of a twentieth of
// the whole text's time.
INSTANTIATE_TEST_SUITE_P(
    Table, NextBudget,
    ::testing::Values(
        // 10 s in all: half a second an append, less the share of what is in (486,000); the rest of
        // 8,600,000 in 18 even slices.
        BudgetCase{{1000000, 400000, 0.41}, 10000000, 8600000.0 / 18},
        // Growth is at most twice the last slice, also for one too quick to time.
        BudgetCase{{0, 100000, 0.1}, 6100000, 200000}, BudgetCase{{0, 100000, 0}, 6100000, 200000},
        // 20 s in all: the longest target (895,000); the rest of 9,500,000 in 11 even slices.
        BudgetCase{{10000000, 500000, 0.6}, 20000000, 9500000.0 / 11},
        // The rest fits in the target: all of it, past twice the last slice; and a last slice too quick
        // to time that leaves less than twice itself.
        BudgetCase{{0, 100000, 0.1}, 380000, 280000}, BudgetCase{{0, 100000, 0}, 250000, 150000},
        // A rest a line or so past the budget of 286,000 goes whole; one and a half budgets in two halves.
        BudgetCase{{1000000, 400000, 0.41}, 1689000, 289000},
        BudgetCase{{1000000, 400000, 0.41}, 1829000, 214500},
        // When the share of what is in fills the target, the slice still matches that share (the rest is
        // 50 such slices).
        BudgetCase{{20000000, 16384, 2.0}, 30024576, 0.01 * 20016384},
        // A slow machine still moves on by the smallest budget.
        BudgetCase{{0, 16384, 30}, 12 * 16384, TextSlices::smallestBudget}));

TEST(TextSlices, TheRestFollowsInTheSameStepOnlyWhenBothAppendsFitOneTarget) {
    // At one microsecond a character, a text of 290,000 takes 0.29 s: under the shortest target.
    EXPECT_TRUE(TextSlices::restFollowsAtOnce({0, 131072, 0.131072}, 290000));
    EXPECT_FALSE(TextSlices::restFollowsAtOnce({0, 131072, 0.131072}, 341046));
    // Late in a long text the share of what is in counts: after 0.9 s, a rest of 100,000 characters
    // takes 0.41 s, three quarters of it the share; a rest of 10,000 after a quicker slice fits.
    EXPECT_FALSE(TextSlices::restFollowsAtOnce({30000000, 600000, 0.9}, 30700000));
    EXPECT_TRUE(TextSlices::restFollowsAtOnce({30000000, 600000, 0.4}, 30610000));
    // Nothing to follow, or no cost seen.
    EXPECT_FALSE(TextSlices::restFollowsAtOnce({0, 131072, 0.131072}, 131072));
    EXPECT_FALSE(TextSlices::restFollowsAtOnce({0, 131072, 0}, 200000));
}

} // namespace
