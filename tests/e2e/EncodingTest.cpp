// Hosts files in every encoding they come in, through the real window: shown with all their characters,
// saved unedited as the bytes they were read as, and with one line retyped, saved with only that line's
// bytes changed. Characters outside the ANSI code page stay in variables: a test macro's text is compiled
// to GBK, which cannot hold them.
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/support/EncodedBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace {

using namespace driver;

class Encodings : public RunFixture {
  protected:
    Encodings() : RunFixture("enc") {}

    // Starts the program on a system hosts file of these bytes and waits until the editor shows `shown`.
    bool startShowing(const Text& bytes, const WideText& shown) {
        systemHosts.write(bytes);
        prepare();
        launch();
        return waitUntil([&] { return editCharactersOf(editor) == shown; });
    }

    // Unlocks the editor and gives it the keyboard focus, as the user's tick and click do.
    bool unlockAndFocusEditor() {
        PostMessageA(manualEdit, BM_CLICK, 0, 0);
        if (!waitUntil([&] { return !hasStyle(editor, ES_READONLY); }) || !bringToForeground(main))
            return false;
        PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        PostMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        return waitUntil([&] { return focusOf(main) == editor; });
    }

    // Replaces the characters [begin, end) of the editor's text by typing `typed` over their selection,
    // and waits for the result.
    bool retype(std::size_t begin, std::size_t end, const WideText& typed) {
        const WideText before = editCharactersOf(editor);
        const WideText after = before.substr(0, begin) + typed + before.substr(end);
        SendMessageW(editor, EM_SETSEL, begin, end);
        typeCharacters(typed);
        return waitUntil([&] { return editCharactersOf(editor) == after; });
    }

    // Clicks 保存到系统 and answers every box it shows in turn; hands back their texts.
    std::vector<Text> saveToSystem(const std::vector<int>& answers) {
        PostMessageA(saveSystem, BM_CLICK, 0, 0);
        std::vector<Text> texts;
        for (int button : answers) {
            const std::optional<Box> box = waitForMessageBox(processId());
            if (!box) break;
            texts.push_back(box->text);
            answer(box->window, button);
            waitUntil([&] { return !IsWindow(box->window); });
        }
        return texts;
    }
};

struct Family {
    const char* name;
    Text head, line, tail; // the file, split around its second line
    WideText shown;        // the characters the editor shows
    WideText typed;        // the second line as the user retypes it
    Text typedBytes;       // that line in the file's encoding
};

void PrintTo(const Family& family, std::ostream* out) {
    *out << family.name;
}

class EncodingFamilies : public Encodings, public ::testing::WithParamInterface<Family> {};

TEST_P(EncodingFamilies, ShowEverythingAndSaveOnlyTheEditedBytes) {
    const Family& family = GetParam();
    const Text original = family.head + family.line + family.tail;
    ASSERT_TRUE(startShowing(original, family.shown)) << family.name;

    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{"保存完成"});
    EXPECT_EQ(readFileBytes(savedHostsPath()), original) << family.name << ", unedited";

    ASSERT_TRUE(unlockAndFocusEditor());
    const std::size_t begin = family.shown.find(L"\r\n") + 2;
    ASSERT_TRUE(retype(begin, family.shown.find(L"\r\n", begin), family.typed)) << family.name;
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{"保存完成"});
    EXPECT_EQ(readFileBytes(savedHostsPath()), family.head + family.typedBytes + family.tail)
        << family.name << ", one line edited";
}

const WideText everyScript = L"# 中文 日本語 한국어 😀\r\n0.0.0.0 old\r\n0.0.0.0 ads.example # 広告 광고\r\n";
const WideText typedLine = L"0.0.0.0 新しい 새 行";

INSTANTIATE_TEST_SUITE_P(
    , EncodingFamilies,
    ::testing::Values(
        Family{"GBK", "# 中文注释 日本語 かな\r\n", "0.0.0.0 old", "\r\n0.0.0.0 ads.example # 広告\r\n",
               L"# 中文注释 日本語 かな\r\n0.0.0.0 old\r\n0.0.0.0 ads.example # 広告\r\n",
               L"0.0.0.0 新行 かな", "0.0.0.0 新行 かな"},
        Family{"Utf8", utf8(u8"# 中文 日本語 한국어 😀\r\n"), "0.0.0.0 old",
               utf8(u8"\r\n0.0.0.0 ads.example # 広告 광고\r\n"), everyScript, typedLine,
               utf8(u8"0.0.0.0 新しい 새 行")},
        Family{"Utf8Bom", "\xEF\xBB\xBF" + utf8(u8"# 中文 日本語 한국어 😀\r\n"), "0.0.0.0 old",
               utf8(u8"\r\n0.0.0.0 ads.example # 広告 광고\r\n"), everyScript, typedLine,
               utf8(u8"0.0.0.0 新しい 새 行")},
        Family{"Utf16Le", "\xFF\xFE" + utf16(u"# 中文 日本語 한국어 😀\r\n", false),
               utf16(u"0.0.0.0 old", false), utf16(u"\r\n0.0.0.0 ads.example # 広告 광고\r\n", false),
               everyScript, typedLine, utf16(u"0.0.0.0 新しい 새 行", false)},
        Family{"Utf16Be", "\xFE\xFF" + utf16(u"# 中文 日本語 한국어 😀\r\n", true),
               utf16(u"0.0.0.0 old", true), utf16(u"\r\n0.0.0.0 ads.example # 広告 광고\r\n", true),
               everyScript, typedLine, utf16(u"0.0.0.0 新しい 새 行", true)}),
    [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

// A character GBK cannot hold, typed into a GBK text: the save asks first. Cancel leaves the file as it
// was; OK writes UTF-8 without a byte order mark.
TEST_F(Encodings, ACharacterTheTextsEncodingCannotHoldIsSavedOnlyAfterTheQuestion) {
    const Text gbk = "# 中文\r\n127.0.0.1 localhost\r\n";
    const WideText shown = L"# 中文\r\n127.0.0.1 localhost\r\n";
    ASSERT_TRUE(startShowing(gbk, shown));
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{"保存完成"});
    EXPECT_EQ(readFileBytes(savedHostsPath()), gbk);

    ASSERT_TRUE(unlockAndFocusEditor());
    const WideText korean = L"# 한국어";
    ASSERT_TRUE(retype(shown.size(), shown.size(), korean));
    const Text question = "原编码无法保存部分字符，改用UTF-8编码保存么?";
    EXPECT_EQ(saveToSystem({IDCANCEL}), std::vector<Text>{question});
    EXPECT_TRUE(noMessageBoxFor(processId(), 500)) << "Cancel saves nothing";
    EXPECT_EQ(readFileBytes(savedHostsPath()), gbk);

    EXPECT_EQ(saveToSystem({IDOK, IDOK}), (std::vector<Text>{question, "保存完成"}));
    const Text asUtf8 = utf8(u8"# 中文\r\n127.0.0.1 localhost\r\n# 한국어");
    EXPECT_EQ(readFileBytes(savedHostsPath()), asUtf8);
}

} // namespace
