#include "core/TextLines.h"
#include "core/TextMemory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

constexpr std::size_t none = std::wstring_view::npos;

struct LoneCase {
    const char* name;
    std::wstring text;
    std::size_t lone; // where the first lone half stands; none when every pair is whole
};

// Runs of plain characters put the halves on every side of the four-unit steps the scan takes.
TEST(TextLines, FirstLoneSurrogateFindsOnlyAHalfWithoutItsPartner) {
    const std::wstring pair = L"\xD83D\xDE00";
    const LoneCase cases[] = {
        {"empty", L"", none},
        {"plain", L"0.0.0.0 a.example\r\n# 中文", none},
        {"whole pairs", L"ab" + pair + L"cdefg" + pair + pair, none},
        {"a pair across a step", L"abc" + pair + L"defgh", none},
        {"a high half at the end", L"abcdefg\xD83D", 7},
        {"a high half before a plain character", L"abcde\xD83Dxyz", 5},
        {"a low half first",
         L"\xDE00"
         L"abcdefgh",
         0},
        {"a low half after a pair", L"abcd" + pair + L"\xDE00", 6},
        {"two high halves", L"abcdef\xD83D\xD83D\xDE00", 6},
        {"a low half across a step", L"abc\xDE00xyzw", 3},
        {"after a whole pair late in a long run", std::wstring(41, L'x') + pair + L"y\xDC01", 44},
    };
    for (const LoneCase& c : cases)
        EXPECT_EQ(TextLines::firstLoneSurrogate(c.text), c.lone) << c.name;
}

TEST(TextLines, LineNumbersCountEachKindOfBreakOnce) {
    struct Case {
        const wchar_t* text;
        std::size_t at;
        std::size_t line;
    };
    const Case cases[] = {
        {L"abc", 0, 1},        {L"abc", 3, 1},          {L"a\r\nb", 3, 2},
        {L"a\r\nb", 2, 1}, // the LF of a CR LF still closes the first line
        {L"a\nb\nc", 4, 3},    {L"a\rb\rc", 4, 3},      {L"a\r\rb", 3, 3},
        {L"a\r\n\r\nb", 5, 3}, {L"a\r\nb\nc\rd", 7, 4}, {L"ab", 99, 1}, // past the end: the last line
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextLines::lineNumberAt(c.text, c.at), c.line) << "at " << c.at;
}

// The limit a test sets stands for the 32-bit build's memory; a real lack of memory on the way is
// caught the same, and both leave the text empty.
TEST(TextMemory, ATextThatCannotBeHeldIsAResultNotAnException) {
    WideText text;
    EXPECT_TRUE(TextMemory::hold(text, [](WideText& t) { t.assign(100, L'x'); }));
    EXPECT_EQ(text.size(), 100u);

    TextMemory::seam::setLargestText(150);
    EXPECT_TRUE(TextMemory::hold(text, [](WideText& t) { t += std::wstring(50, L'y'); })) << "150 fits";
    EXPECT_FALSE(TextMemory::hold(text, [](WideText& t) { t += L"z"; }));
    EXPECT_TRUE(text.empty());
    TextMemory::seam::setLargestText(0);

    text = L"kept until it fails";
    EXPECT_FALSE(TextMemory::hold(text, [](WideText&) { throw std::bad_alloc(); }));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(TextMemory::hold(text, [](WideText& t) { t.resize(t.max_size() + 1); })) << "length_error";
    EXPECT_FALSE(TextMemory::hold(text, [](WideText& t) { t.reserve(t.max_size()); })) << "more than memory";
    EXPECT_TRUE(TextMemory::hold(text, [](WideText& t) { t = L"after"; }));
    EXPECT_EQ(text, L"after");
}

} // namespace
