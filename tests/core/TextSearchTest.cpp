#include "core/TextLines.h"
#include "core/TextSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct FindCase {
    const char* name;
    std::wstring text, what;
    std::size_t selectionStart, selectionEnd;
    TextSearch::Options options;
    std::optional<std::size_t> found;
};

TEST(TextSearch, FindsFromTheSelectionInEitherDirectionAndGoesOnFromTheOtherEnd) {
    const std::wstring text = L"ads Ads ADS";
    const TextSearch::Options down{false, true}, up{false, false}, downCase{true, true}, upCase{true, false};
    const FindCase cases[] = {
        {"down from the caret", text, L"ads", 0, 0, down, 0},
        {"down after the selected match", text, L"ads", 0, 3, down, 4},
        {"down past the end", text, L"ads", 8, 11, down, 0},
        {"down, the case matching", text, L"ADS", 0, 0, downCase, 8},
        {"down, the case matching, past the end", text, L"Ads", 5, 5, downCase, 4},
        {"up before the selection", text, L"ads", 8, 11, up, 4},
        {"up past the start", text, L"ads", 0, 3, up, 8},
        {"up, the case matching", text, L"ads", 8, 11, upCase, 0},
        {"the only match found again", L"x ads y", L"ads", 2, 5, down, 2},
        {"no match", text, L"adz", 0, 0, down, std::nullopt},
        {"the case not matching", text, L"aDs", 0, 0, downCase, std::nullopt},
        {"nothing to find", text, L"", 0, 0, down, std::nullopt},
        {"longer than the text", L"ad", L"ads", 0, 0, down, std::nullopt},
        {"a match ending the text", L"xxads", L"ads", 0, 0, down, 2},
        {"letters beyond ASCII in either case", L"x ÄÖ y äö", L"äö", 0, 0, down, 2},
        {"a selection past the end", L"ads", L"ads", 9, 9, up, 0},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(TextSearch::find(c.text, c.what, c.selectionStart, c.selectionEnd, c.options), c.found)
            << c.name;
}

TEST(TextSearch, ReplacesEveryMatchFromTheStartWithoutOverlap) {
    std::size_t replaced = 9;
    EXPECT_EQ(TextSearch::replaceAll(L"aaa Aa", L"aa", L"b", false, replaced), L"ba b");
    EXPECT_EQ(replaced, 2u);
    EXPECT_EQ(TextSearch::replaceAll(L"ads Ads", L"ads", L"ads.example", true, replaced), L"ads.example Ads");
    EXPECT_EQ(replaced, 1u);
    EXPECT_EQ(TextSearch::replaceAll(L"none here", L"ads", L"x", false, replaced), L"none here");
    EXPECT_EQ(replaced, 0u);
}

TEST(TextLines, LineStartCountsLinesAsTheEditorShowsThem) {
    const std::wstring text = L"a\r\nb\nc\rd\r\n";
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 0}, {2, 3}, {3, 5}, {4, 7}, {5, 10}, {99, 10}};
    for (const auto& [number, start] : cases) {
        EXPECT_EQ(TextLines::lineStart(text, number), start) << number;
        EXPECT_EQ(TextLines::lineNumberAt(text, start), std::min<std::size_t>(number, 5)) << number;
    }
}

} // namespace
