// What a save writes: the bytes a text was read as, changed only where it was edited, in its encoding.
#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/EncodedBytes.h"

#include <windows.h>

#include <string_view>

namespace {

using SaveToSystemTest = SystemHostsFixture;

// The editor's text with its second line replaced, as a user retyping it leaves it.
WideText withSecondLine(const WideText& text, const WideText& line) {
    const std::size_t begin = text.find(L"\r\n") + 2;
    return WideText(text).replace(begin, text.find(L"\r\n", begin) - begin, line);
}

class EncodingTest : public SaveToSystemTest {
  protected:
    void saveToSystemExpectingDone() {
        view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption, MessageResult::Ok);
        commands.saveToSystem();
    }
    void edit(const WideText& text) {
        tickManualEdit(true);
        type(text);
    }
};

// A GBK file of LF lines and a UTF-16 one, each with a first and last line that hold bytes its
// encoding does not define: the unedited text saves as the bytes read; an edited second line changes
// only that line's bytes, its break written in the file's style, under "当前" (also after an excursion
// to another entry) and in a profile alike. The core tests hold every family.
TEST_F(EncodingTest, ASavesTheBytesItWasReadAsAndChangesOnlyTheEditedLine) {
    struct Case {
        const char* name;
        Text head;    // up to the second line
        Text line;    // the second line
        Text newLine; // the second line as edited below, in the file's encoding
        Text tail;    // from the end of the second line
    };
    const WideText newLine = L"0.0.0.0 新行 新しい";
    const Case cases[] = {
        // 0x80 is no UTF-8 start, 0xFF nothing in GBK, and a lead byte ends the file.
        {"GBK", "# 中文 \x80\xFF\n", "0.0.0.0 旧", "0.0.0.0 新行 新しい", "\n# 尾 \xFF\x81"},
        {"UTF-16 LE", littleMark + utf16(u"# 中文 한국어 😀\r\n", false), utf16(u"0.0.0.0 old", false),
         utf16(u"0.0.0.0 新行 新しい", false), utf16(u"\r\n# 끝", false) + "\x41"},
    };
    writeProfile("p", "");
    const int profile = addProfileEntry("p");
    for (const Case& c : cases) {
        const Text original = c.head + c.line + c.tail;
        const Text edited = c.head + c.newLine + c.tail;

        select(0);
        load(original);
        saveToSystemExpectingDone();
        EXPECT_EQ(readFileBytes(hosts()), original) << c.name << ", unedited";
        edit(withSecondLine(view.editor, newLine));
        const WideText shown = view.editor;
        select(1);
        select(0);
        EXPECT_EQ(view.editor, shown) << c.name;
        saveToSystemExpectingDone();
        EXPECT_EQ(readFileBytes(hosts()), edited) << c.name << ", edited";

        writeProfile("p", original);
        select(profile);
        commands.saveProfile();
        EXPECT_EQ(profileOnDisk("p"), original) << c.name << ", unedited profile";
        edit(withSecondLine(view.editor, newLine));
        commands.saveProfile();
        EXPECT_EQ(profileOnDisk("p"), edited) << c.name << ", edited profile";
    }
}

// The editor holds CR LF; a file of LF lines keeps them, and a line typed, or appended from a CR LF file,
// is written with LF. Replacing the text, a file brings its own breaks.
TEST_F(EncodingTest, LineBreaksFollowTheFileTheTextCameFrom) {
    load("127.0.0.1 a\n127.0.0.1 b\n");
    EXPECT_EQ(view.editor, L"127.0.0.1 a\r\n127.0.0.1 b\r\n");
    edit(L"127.0.0.1 a\r\n# 新\r\n127.0.0.1 b\r\n");
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), "127.0.0.1 a\n# 新\n127.0.0.1 b\n");

    writeFileBytes(run / "crlf.txt", "0.0.0.0 c\r\n0.0.0.0 d");
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({run / "crlf.txt"});
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), "127.0.0.1 a\n# 新\n127.0.0.1 b\n\n0.0.0.0 c\n0.0.0.0 d");

    writeFileBytes(run / "cr.txt", "0.0.0.0 e\r0.0.0.0 f\r");
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles({run / "cr.txt"});
    edit(view.editor + L"0.0.0.0 g");
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), "0.0.0.0 e\r0.0.0.0 f\r0.0.0.0 g");
}

// What follows a zero byte is no part of the text, but it is the file's: saved again while the text's
// last line keeps its bytes, and otherwise only after the question, which Cancel answers by writing
// nothing. Under "当前" the question survives an excursion to another entry.
TEST_F(EncodingTest, BytesAfterAZeroByteAreDroppedOnlyAfterTheQuestion) {
    const Text afterZero = Text("\0# after \x80\0", 11);
    const Text question = "文件中零字节之后的11个字节将不被保存，仍然保存么?";
    const Text original = "# 中文\r\n127.0.0.1 a" + afterZero;
    writeFileBytes(hosts(), "old");
    load(original);
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), original);

    edit(L"# 改\r\n127.0.0.1 a");
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), "# 改\r\n127.0.0.1 a" + afterZero);

    type(L"# 改\r\n127.0.0.1 b");
    select(1);
    select(0);
    view.expectMessage(question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), "# 改\r\n127.0.0.1 a" + afterZero) << "Cancel writes nothing";
    view.expectMessage(question, MessageButtons::OkCancel, "", MessageResult::Ok);
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), "# 改\r\n127.0.0.1 b");

    // Saved in UTF-8 instead, the text keeps none of its bytes: both questions come.
    load(original);
    edit(L"# 한\r\n127.0.0.1 a");
    view.expectMessage(question, MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), "# 改\r\n127.0.0.1 b");
}

// Appended, a file's text takes the editor's encoding; replacing it, a file brings its own, and its
// bytes, so that saving it unedited writes the file as it was.
TEST_F(EncodingTest, ImportsAppendInTheEditorsEncodingAndReplaceWithTheFilesOwn) {
    const Text utf8File = run / "utf8.txt", odd = run / "odd.txt", gbk = run / "gbk.txt",
               big = run / "big.txt";
    writeFileBytes(utf8File, utf8(u8"0.0.0.0 日本"));
    writeFileBytes(odd, utf8Mark + "0.0.0.0 \xFF odd");
    writeFileBytes(gbk, "# 中文\r\n");
    writeFileBytes(big, bigMark + utf16(u"# 中文 big", true));

    load(littleMark + utf16(u"# 한국어", false));
    view.expectChooser(utf8File).expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "",
                                               MessageResult::Yes);
    commands.importIntoEditor();
    saveToSystemExpectingDone();
    const Text appended = littleMark + utf16(u"# 한국어\r\n0.0.0.0 日本", false);
    EXPECT_EQ(readFileBytes(hosts()), appended);

    view.expectChooser(odd).expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "",
                                          MessageResult::No);
    commands.importIntoEditor();
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), utf8Mark + "0.0.0.0 \xFF odd");

    // Drops the same; several files replacing the editor take the first one's encoding.
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles({gbk, big});
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({big});
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), "# 中文\r\n\r\n# 中文 big\r\n# 中文 big");
    EXPECT_EQ(controller.currentSource().encoding, TextEncoding::Ansi);
}

// A character the text's encoding cannot hold, typed or appended, is never written as a stand-in: the
// save asks first. Cancel writes nothing and marks nothing; OK writes UTF-8 without a byte order mark,
// and the text stays UTF-8 from then on, without asking again.
TEST_F(EncodingTest, ACharacterTheEncodingCannotHoldIsSavedOnlyAfterTheQuestion) {
    writeFileBytes(hosts(), "old");
    load("# 中文\r\n");
    edit(L"# 中文 한국어 😀\r\n");
    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), "old");
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), 0) << "not marked either";

    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Ok);
    saveToSystemExpectingDone();
    const Text asUtf8 = utf8(u8"# 中文 한국어 😀\r\n");
    EXPECT_EQ(readFileBytes(hosts()), asUtf8);
    type(L"# 中文 한국어 😀\r\n1.1.1.1 x");
    select(1);
    select(0);
    saveToSystemExpectingDone();
    const Text stillUtf8 = utf8(u8"# 中文 한국어 😀\r\n1.1.1.1 x");
    EXPECT_EQ(readFileBytes(hosts()), stillUtf8);

    // The profile button asks the same, and so does a built-in text, which is ANSI.
    writeProfile("p", "# 中文");
    select(addProfileEntry("p")); // after the profile that keeps the replaced system text
    edit(L"# 中文 한");
    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveProfile();
    EXPECT_EQ(profileOnDisk("p"), "# 中文");
    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Ok);
    commands.saveProfile();
    const Text profileAsUtf8 = utf8(u8"# 中文 한");
    EXPECT_EQ(profileOnDisk("p"), profileAsUtf8);

    select(1);
    edit(view.editor + L"😀");
    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();

    // Appended from a UTF-8 file into a GBK text.
    select(0);
    load("# 中文");
    writeFileBytes(run / "korean.txt", utf8(u8"# 한국어"));
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({run / "korean.txt"});
    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), stillUtf8);
}

// Under "当前" the characters GBK cannot hold survive an excursion to another entry, and still ask.
TEST_F(EncodingTest, TheCurrentBufferKeepsCharactersItsEncodingCannotHold) {
    const WideText edited = L"# 中文 😀\r\n";
    load("# 中文\r\n");
    edit(edited);
    select(1);
    EXPECT_EQ(controller.currentBuffer(), edited);
    select(0);
    EXPECT_EQ(view.editor, edited);
    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();
    EXPECT_FALSE(fileExists(hosts()));
}

} // namespace
