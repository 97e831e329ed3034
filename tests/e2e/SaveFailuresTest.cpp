// Saves that fail or must not happen, through the real window: a failed save leaves the text in its own
// encoding, and half a character left by a Backspace is never written.
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/support/EncodedBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ShownTexts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace driver;

class SaveFailures : public RunFixture {
  protected:
    SaveFailures() : RunFixture("savefail") {}

    // Unlocks the editor, gives it the keyboard focus and puts the caret at the end of its text.
    bool unlockAndFocusEditorAtEnd() { return unlockEditor() && focusEditorAtEnd(); }

    // Clicks into the editor, as the user does after a click elsewhere, and puts the caret at the end.
    bool focusEditorAtEnd() {
        if (!focusEditor()) return false;
        SendMessageW(editor, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
        return true;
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
    EXPECT_EQ(saveToSystem({IDOK, IDOK}), (std::vector<Text>{shown::toUtf8Question, shown::saveFailed}));
    ASSERT_TRUE(CreateDirectoryA(etc().c_str(), nullptr));

    ASSERT_TRUE(focusEditorAtEnd());
    pressKey(VK_BACK);
    ASSERT_TRUE(waitUntil([&] { return editCharactersOf(editor) == shown; }));
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{shown::saveDone});
    EXPECT_EQ(readFileBytes(savedHostsPath()), gbk);
}

// Under Wine one Backspace after an emoji deletes half of it. The UTF-8 text is then refused with its
// line named, and the file keeps its bytes.
TEST_F(SaveFailures, HalfACharacterLeftByABackspaceIsNeverWritten) {
    const Text bytes = utf8(u8"# 中文 😀\r\n127.0.0.1 localhost\r\n");
    const WideText shown = L"# 中文 \U0001F600\r\n127.0.0.1 localhost\r\n";
    ASSERT_TRUE(startShowing(bytes, shown));
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{shown::saveDone});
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
