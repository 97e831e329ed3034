#include "editor/DropText.h"

#include <gtest/gtest.h>

namespace {

TEST(DropTextTest, SplitsOnlyAListOfPathsEachEndedByALineBreak) {
    struct Case {
        Text drop;
        std::vector<Text> paths;
    };
    const Case cases[] = {
        {"C:\\a.txt", {"C:\\a.txt"}},
        {"", {""}},
        {"C:\\a.txt\r\n", {"C:\\a.txt"}},
        {"C:\\a.txt\r\nD:\\b c\\d\r\n", {"C:\\a.txt", "D:\\b c\\d"}},
        {"C:\\\xB5\xB1\\x\r\nC:\\\xC7\x5C\r\n", {"C:\\\xB5\xB1\\x", "C:\\\xC7\x5C"}},
        // Not the form of a drop: taken whole, so reading it fails and says so.
        {"C:\\a\r\nC:\\b", {"C:\\a\r\nC:\\b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dropPaths(c.drop), c.paths) << c.drop;
}

} // namespace
