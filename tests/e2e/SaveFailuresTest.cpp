// Saves that fail or must not happen, through the real window: a failed save leaves the text in its own
// encoding, and half a character left by a Backspace is never written.
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/support/EncodedBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace driver;

class SaveFailures : public RunFixture {
  protected:
    SaveFailures() : RunFixture("savefail") {}

    bool startShowing(const Text& bytes, const WideText& shown) {
        systemHosts.write(bytes);
        prepare();
        launch();
        return waitUntil([&] { return editCharactersOf(editor) == shown; });
    }

    // Unlocks the editor, gives it the keyboard focus and puts the caret at the end of its text.
    bool unlockAndFocusEditorAtEnd() {
        PostMessageA(manualEdit, BM_CLICK, 0, 0);
        return waitUntil([&] { return !hasStyle(editor, ES_READONLY); }) && focusEditorAtEnd();
    }

    // Clicks into the editor, as the user does after a click elsewhere, and puts the caret at the end.
    bool focusEditorAtEnd() {
        if (!bringToForeground(main)) return false;
        PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        PostMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        if (!waitUntil([&] { return focusOf(main) == editor; })) return false;
        SendMessageW(editor, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
        return true;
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

// A GBK text, a Thai letter typed, 保存到系统 with the target's folder missing: the UTF-8 question, OK,
// then the failure. The letter deleted again, the next save writes the GBK bytes and asks nothing.
TEST_F(SaveFailures, AFailedSaveLeavesTheTextInItsOwnEncoding) {
    const Text gbk = "# 中文\r\n127.0.0.1 localhost\r\n";
    const WideText shown = L"# 中文\r\n127.0.0.1 localhost\r\n";
    ASSERT_TRUE(startShowing(gbk, shown));
    ASSERT_TRUE(unlockAndFocusEditorAtEnd());
    const WideText thai = L"ก"; // out of the macros, whose text is compiled to GBK
    typeCharacters(thai);
    ASSERT_TRUE(waitUntil([&] { return editCharactersOf(editor) == shown + thai; }));

    removeTree(etc());
    ASSERT_FALSE(fileExists(etc()));
    EXPECT_EQ(saveToSystem({IDOK, IDOK}),
              (std::vector<Text>{"原编码无法保存部分字符，改用UTF-8编码保存么?", "保存失败"}));
    ASSERT_TRUE(CreateDirectoryA(etc().c_str(), nullptr));

    ASSERT_TRUE(focusEditorAtEnd());
    pressKey(VK_BACK);
    ASSERT_TRUE(waitUntil([&] { return editCharactersOf(editor) == shown; }));
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{"保存完成"});
    EXPECT_EQ(readFileBytes(savedHostsPath()), gbk);
}

// Under Wine one Backspace after an emoji deletes half of it. The UTF-8 text is then refused with its
// line named, and the file keeps its bytes.
TEST_F(SaveFailures, HalfACharacterLeftByABackspaceIsNeverWritten) {
    const Text bytes = utf8(u8"# 中文 😀\r\n127.0.0.1 localhost\r\n");
    const WideText shown = L"# 中文 \U0001F600\r\n127.0.0.1 localhost\r\n";
    ASSERT_TRUE(startShowing(bytes, shown));
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{"保存完成"});
    ASSERT_TRUE(unlockAndFocusEditorAtEnd());
    const WideText typed = L"# \U0001F601";
    typeCharacters(typed);
    ASSERT_TRUE(waitUntil([&] { return editCharactersOf(editor) == shown + typed; }));
    pressKey(VK_BACK);
    const WideText half = L"# \xD83D";
    ASSERT_TRUE(waitUntil([&] { return editCharactersOf(editor) == shown + half; }))
        << "one Backspace leaves the first half";

    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{"第3行有无法保存的字符，未保存"});
    EXPECT_TRUE(noMessageBoxFor(processId(), 500)) << "nothing after the refusal";
    EXPECT_EQ(readFileBytes(savedHostsPath()), bytes);
}

} // namespace
