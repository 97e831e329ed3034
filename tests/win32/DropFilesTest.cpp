#include "win32/DropFiles.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

using Block = std::vector<unsigned char>;

// A header with `pFiles` and `fWide`, then `list` as it stands.
Block block(DWORD pFiles, bool wide, const Block& list) {
    DROPFILES header{};
    header.pFiles = pFiles;
    header.fWide = wide ? TRUE : FALSE;
    Block bytes(sizeof header + list.size());
    std::memcpy(bytes.data(), &header, sizeof header);
    std::copy(list.begin(), list.end(), bytes.begin() + sizeof header);
    return bytes;
}

// Each name with its terminating zero, then the zero that ends the list.
Block ansiList(const std::vector<Text>& names) {
    Block bytes;
    for (const Text& name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

Block wideList(const std::vector<std::wstring>& names) {
    Block bytes;
    const auto put = [&](wchar_t unit) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    };
    for (const std::wstring& name : names) {
        for (wchar_t unit : name)
            put(unit);
        put(0);
    }
    put(0);
    return bytes;
}

Block ansiBlock(const std::vector<Text>& names) {
    return block(sizeof(DROPFILES), false, ansiList(names));
}

Block withoutLast(Block bytes, std::size_t count = 1) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

struct BlockCase {
    const char* name;
    Block bytes;
    std::optional<std::vector<Text>> expected; // nothing: refused
};

void PrintTo(const BlockCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<Text> names(std::size_t count) {
    return std::vector<Text>(count, "C:\\f");
}

std::vector<BlockCase> blockCases() {
    const Text longest(longestDroppedName, 'a');
    // 中 (U+4E2D) is D6 D0 in GBK.
    const Text chinese = "C:\\\xD6\xD0.txt";
    return {
        {"AnsiNamesInOrder", ansiBlock({"C:\\a.txt", "D:\\b c"}), std::vector<Text>{"C:\\a.txt", "D:\\b c"}},
        {"WideNamesBecomeAnsi", block(sizeof(DROPFILES), true, wideList({L"C:\\\u4E2D.txt", L"C:\\b"})),
         std::vector<Text>{chinese, "C:\\b"}},
        {"ListFurtherOnInTheBlock", block(sizeof(DROPFILES) + 3, false, Block{9, 9, 9, 'X', 0, 0}),
         std::vector<Text>{"X"}},
        {"LongestName", ansiBlock({longest}), std::vector<Text>{longest}},
        {"MostNames", ansiBlock(names(mostDroppedNames)), names(mostDroppedNames)},

        {"PointsIntoTheHeader", block(sizeof(DROPFILES) - 1, false, ansiList({"C:\\a"})), std::nullopt},
        {"PointsAtZero", block(0, false, ansiList({"C:\\a"})), std::nullopt},
        {"PointsAtTheEnd", block(sizeof(DROPFILES) + 6, false, ansiList({"C:\\a"})), std::nullopt},
        {"PointsFarOutside", block(0xFFFFFFF0, false, ansiList({"C:\\a"})), std::nullopt},
        {"NameWithoutTerminator", block(sizeof(DROPFILES), false, Block{'C', ':', '\\', 'a'}), std::nullopt},
        {"ListWithoutTerminator", withoutLast(ansiBlock({"C:\\a", "C:\\b"})), std::nullopt},
        {"WideListWithoutTerminator", withoutLast(block(sizeof(DROPFILES), true, wideList({L"C:\\a"})), 2),
         std::nullopt},
        {"OddWideLength", withoutLast(block(sizeof(DROPFILES), true, wideList({L"C:\\a"}))), std::nullopt},
        {"NoNames", ansiBlock({}), std::nullopt},
        {"NoNamesWide", block(sizeof(DROPFILES), true, wideList({})), std::nullopt},
        {"HeaderAlone", block(sizeof(DROPFILES), false, Block{}), std::nullopt},
        {"ShorterThanAHeader", withoutLast(block(0, false, Block{})), std::nullopt},
        {"NameLongerThanTheLongestPath", ansiBlock({longest + "a"}), std::nullopt},
        {"WideNameLongerThanTheLongestPath",
         block(sizeof(DROPFILES), true, wideList({std::wstring(longestDroppedName + 1, L'a')})),
         std::nullopt},
        {"TooManyNames", ansiBlock(names(mostDroppedNames + 1)), std::nullopt},
        // A character the ANSI code page lacks would become a stand-in, perhaps another file's name.
        {"WideCharacterOutsideTheCodePage", block(sizeof(DROPFILES), true, wideList({L"C:\\\U0001F600.txt"})),
         std::nullopt},
        {"WideLoneSurrogate", block(sizeof(DROPFILES), true, wideList({L"C:\\\xD800.txt"})), std::nullopt},
        {"OneBadNameRefusesTheList",
         block(sizeof(DROPFILES), true, wideList({L"C:\\a", L"C:\\\U0001F600", L"C:\\b"})), std::nullopt},
    };
}

class DropBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DropBlock, IsReadInsideItsBoundsAndTakenOnlyWhole) {
    const BlockCase& c = GetParam();
    // In memory of exactly its size, so that a read past the end is a read outside it.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[c.bytes.size()]);
    std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(namesInDropBlock(exact.get(), c.bytes.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DropBlock, ::testing::ValuesIn(blockCases()),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

TEST(DropBlockSize, ABlockLargerThanTheLimitIsRefusedWhateverItHolds) {
    Block bytes = ansiBlock({"C:\\a"});
    EXPECT_TRUE(namesInDropBlock(bytes.data(), bytes.size()));
    bytes.resize(largestDropBlock + 1);
    EXPECT_FALSE(namesInDropBlock(bytes.data(), bytes.size()));
    EXPECT_FALSE(namesInDropBlock(nullptr, 100));
}

} // namespace
