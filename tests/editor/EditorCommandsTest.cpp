#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/EncodedBytes.h"

#include "Version.h"

#include <windows.h>

#include <string_view>

namespace {

const Text appendQuestion = "追加到编辑框尾部么??";
const Text cannotRead = "无法读取文件：";
const Text notAllowed = "不允许的名称";
const Text deleteFailed = "删除失败!";
const Text currentName = "当前";
const Text presetName = "广告屏蔽+谷歌加速";
const Text keptName = "保存前的系统hosts";

Text deleteQuestion(const Text& name) {
    return "您确定要删除\"" + name + "\"吗?";
}

using EditorCommandsTest = EditorFixture;

// ---- save to the system

using SaveToSystemTest = SystemHostsFixture;

TEST_F(SaveToSystemTest, SavesTheEditorTextOfAProfileAndMarksSystemAfterTheBox) {
    writeFileBytes(hosts(), "old");
    SetFileAttributesA(hosts().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    writeProfile("p", "profile p");
    addProfileEntry("p");
    load("system");
    select(2);
    tickManualEdit(true);
    type(L"edited profile");

    int attributesDuringBox = -2;
    Text contentDuringBox;
    view.expectMessage("保存完成", MessageButtons::Ok, "完成", MessageResult::Ok, [&] {
        attributesDuringBox = withoutArchive(FileIo::getAttributes(hosts()));
        contentDuringBox = readFileBytes(hosts());
    });
    commands.saveToSystem();

    EXPECT_EQ(attributesDuringBox, 0);
    EXPECT_EQ(contentDuringBox, "edited profile");
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(profileOnDisk("p"), "profile p");
    EXPECT_EQ(view.editor, L"edited profile");
    EXPECT_EQ(view.selection, 2);
    EXPECT_TRUE(view.saveProfileEnabled);
    EXPECT_FALSE(view.editorReadOnly);
    EXPECT_EQ(controller.currentBuffer(), L"system");
}

TEST_F(SaveToSystemTest, AFailedSaveIsReportedAndTheFileStillMarkedAfterTheBox) {
    writeFileBytes(hosts(), "old");
    load("new");
    int attributesDuringBox = -2;
    {
        HeldFile held(hosts());
        ASSERT_TRUE(held.held());
        view.expectMessage("保存失败", MessageButtons::Ok, "错误", MessageResult::Ok,
                           [&] { attributesDuringBox = withoutArchive(FileIo::getAttributes(hosts())); });
        commands.saveToSystem();
    }
    EXPECT_EQ(attributesDuringBox & FILE_ATTRIBUTE_SYSTEM, 0);
    EXPECT_EQ(readFileBytes(hosts()), "old");
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(controller.currentBuffer(), L"new");
}

// ---- encodings

const Text toUtf8Question = "原编码无法保存部分字符，改用UTF-8编码保存么?";

// The editor's text with its second line replaced, as a user retyping it leaves it.
WideText withSecondLine(const WideText& text, const WideText& line) {
    const std::size_t begin = text.find(L"\r\n") + 2;
    return WideText(text).replace(begin, text.find(L"\r\n", begin) - begin, line);
}

class EncodingTest : public SaveToSystemTest {
  protected:
    void saveToSystemExpectingDone() {
        view.expectMessage("保存完成", MessageButtons::Ok, "完成", MessageResult::Ok);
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
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({run / "crlf.txt"});
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), "127.0.0.1 a\n# 新\n127.0.0.1 b\n\n0.0.0.0 c\n0.0.0.0 d");

    writeFileBytes(run / "cr.txt", "0.0.0.0 e\r0.0.0.0 f\r");
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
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
        .expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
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
    view.expectChooser(utf8File).expectMessage(appendQuestion, MessageButtons::YesNoCancel, "",
                                               MessageResult::Yes);
    commands.importIntoEditor();
    saveToSystemExpectingDone();
    const Text appended = littleMark + utf16(u"# 한국어\r\n0.0.0.0 日本", false);
    EXPECT_EQ(readFileBytes(hosts()), appended);

    view.expectChooser(odd).expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importIntoEditor();
    saveToSystemExpectingDone();
    EXPECT_EQ(readFileBytes(hosts()), utf8Mark + "0.0.0.0 \xFF odd");

    // Drops the same; several files replacing the editor take the first one's encoding.
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles({gbk, big});
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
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
    view.expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), "old");
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), 0) << "not marked either";

    view.expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Ok);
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
    view.expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveProfile();
    EXPECT_EQ(profileOnDisk("p"), "# 中文");
    view.expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Ok);
    commands.saveProfile();
    const Text profileAsUtf8 = utf8(u8"# 中文 한");
    EXPECT_EQ(profileOnDisk("p"), profileAsUtf8);

    select(1);
    edit(view.editor + L"😀");
    view.expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();

    // Appended from a UTF-8 file into a GBK text.
    select(0);
    load("# 中文");
    writeFileBytes(run / "korean.txt", utf8(u8"# 한국어"));
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({run / "korean.txt"});
    view.expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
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
    view.expectMessage(toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.saveToSystem();
    EXPECT_FALSE(fileExists(hosts()));
}

// The way back is the ordinary one: select the kept profile, save it to the system.
TEST_F(SaveToSystemTest, TheReplacedTextIsKeptAsAProfileListedOnceAndRestoresIt) {
    const Text own("10.0.0.1 \xB5\xB1\r\n\0after a zero", 26); // kept whole, past the zero byte
    writeFileBytes(hosts(), own);
    load("system");
    select(1);
    const Text preset = BuiltinTexts::adBlockPreset();
    view.expectMessage("保存完成", MessageButtons::Ok, "完成", MessageResult::Ok,
                       [&] { EXPECT_EQ(profileOnDisk(keptName), own) << "kept before the box"; });
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), preset);
    EXPECT_EQ(view.entries, (std::vector<Text>{currentName, presetName, keptName}));
    EXPECT_EQ(view.selection, 1);

    // The kept profile is made again, and not listed twice.
    DeleteFileA(profilePath(keptName).c_str());
    writeFileBytes(hosts(), own);
    view.expectMessage("保存完成", MessageButtons::Ok, "完成", MessageResult::Ok);
    commands.saveToSystem();
    EXPECT_EQ(profileOnDisk(keptName), own);
    EXPECT_EQ(view.entries.size(), 3u);

    // Restoring replaces the kept bytes with those it replaces; a save of the same bytes keeps nothing.
    writeFileBytes(hosts(), "other");
    writeProfile(keptName, "10.0.0.1 restored\r\n");
    select(2);
    for (const Text& keptAfter : {Text("other"), Text("other")}) {
        view.expectMessage("保存完成", MessageButtons::Ok, "完成", MessageResult::Ok);
        commands.saveToSystem();
        EXPECT_EQ(readFileBytes(hosts()), "10.0.0.1 restored\r\n");
        EXPECT_EQ(profileOnDisk(keptName), keptAfter);
    }
    EXPECT_EQ(view.entries.size(), 3u);
}

TEST_F(SaveToSystemTest, ASaveGoesOnWhenTheReplacedTextCannotBeKept) {
    writeFileBytes(hosts(), "old");
    removeTree(HostsPaths::profileFolder());
    writeFileBytes(HostsPaths::profileFolder(), "a file where the folder belongs");
    load("new");
    view.expectMessage("保存完成", MessageButtons::Ok, "完成", MessageResult::Ok);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), "new");
    EXPECT_EQ(view.entries.size(), 2u);
}

// ---- import into the editor

TEST_F(EditorCommandsTest, ImportIntoEditorReplacesOrAppendsAfterTheQuestion) {
    const Text source = run / "in.txt";
    writeFileBytes(source, Text("127.0.0.1 x\r\n\0tail", 18));
    struct Case {
        MessageResult answer;
        Text editorBefore;
        WideText editorAfter;
    };
    const Case cases[] = {
        {MessageResult::Yes, "", L"\r\n127.0.0.1 x\r\n"},
        {MessageResult::Yes, "a\r\n", L"a\r\n\r\n127.0.0.1 x\r\n"},
        {MessageResult::No, "a", L"127.0.0.1 x\r\n"},
        {MessageResult::Cancel, "a", L"a"},
    };
    for (const Case& c : cases) {
        load(c.editorBefore); // under entry 0, read-only
        const int writesBefore = view.editorWrites;
        view.expectChooser(source).expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", c.answer);
        commands.importIntoEditor();
        EXPECT_EQ(view.editor, c.editorAfter);
        EXPECT_EQ(controller.currentBuffer(), c.editorAfter);
        EXPECT_EQ(view.editorWrites, writesBefore + (c.answer == MessageResult::Cancel ? 0 : 1));
    }
    EXPECT_TRUE(view.editorReadOnly);
}

TEST_F(EditorCommandsTest, TheFileIsReadAfterTheAnswer) {
    const Text source = run / "in.txt";
    writeFileBytes(source, "before");
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No,
                       [&] { writeFileBytes(source, "after"); });
    commands.importDroppedFiles({source});
    EXPECT_EQ(view.editor, L"after");

    // Created only while the question is up: still imported.
    const Text late = run / "late.txt";
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes,
                       [&] { writeFileBytes(late, "late"); });
    commands.importDroppedFiles({late});
    EXPECT_EQ(view.editor, L"after\r\nlate");
}

TEST_F(EditorCommandsTest, ImportUnderAProfileChangesOnlyTheEditor) {
    writeProfile("p", "profile p");
    addProfileEntry("p");
    load("system");
    select(2);
    const Text source = run / "in.txt";
    writeFileBytes(source, "imported");
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({source});
    EXPECT_EQ(view.editor, L"profile p\r\nimported");
    EXPECT_EQ(profileOnDisk("p"), "profile p");
    EXPECT_EQ(controller.currentBuffer(), L"system");
    select(0);
    EXPECT_EQ(view.editor, L"system");
}

TEST_F(EditorCommandsTest, ACancelledChooserDoesNothing) {
    const Text source = run / "in.txt";
    writeFileBytes(source, "imported");
    view.expectChooser(source).expectMessage(appendQuestion, MessageButtons::YesNoCancel, "",
                                             MessageResult::No);
    commands.importIntoEditor();
    const int writesBefore = view.editorWrites;
    view.expectChooser("");
    commands.importIntoEditor();
    view.expectChooser("");
    commands.importIntoProfiles();
    EXPECT_EQ(view.editorWrites, writesBefore);
    EXPECT_EQ(view.editor, L"imported");
}

// An unreadable source must not count as the empty text: that would wipe the editor and the Current
// buffer (No) or append a lone line break (Yes).
TEST_F(EditorCommandsTest, AnUnreadableSourceIsReportedAndChangesNothing) {
    CreateDirectoryA((run / "folder").c_str(), nullptr);
    writeFileBytes(run / "locked.txt", "locked");
    HeldFile held(run / "locked.txt");
    ASSERT_TRUE(held.held());
    writeFileBytes(run / "utf32.txt", Text("\0\0\xFE\xFF\0\0\0"
                                           "a",
                                           8));
    const Text sources[] = {run / "missing.txt", run / "folder", run / "locked.txt",
                            run / "utf32.txt",   run / "*.txt",  ""};

    load("system");
    tickManualEdit(true);
    type(L"unsaved edit");
    for (const Text& source : sources) {
        for (MessageResult answer : {MessageResult::Yes, MessageResult::No}) {
            const int writesBefore = view.editorWrites;
            view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", answer)
                .expectMessage(cannotRead + source, MessageButtons::Ok, "", MessageResult::Ok);
            commands.importDroppedFiles({source});
            EXPECT_EQ(view.editorWrites, writesBefore) << source;
        }
    }
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Cancel);
    commands.importDroppedFiles({run / "missing.txt"});

    view.expectChooser(run / "missing.txt")
        .expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No)
        .expectMessage(cannotRead + run / "missing.txt", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoEditor();

    EXPECT_EQ(view.editor, L"unsaved edit");
    select(1);
    select(0);
    EXPECT_EQ(view.editor, L"unsaved edit");
}

// A dropped name comes from another process: one that is no drive path is refused with the unreadable
// message, while the same name picked in the Open dialog is read as before.
TEST_F(EditorCommandsTest, ADroppedNameIsReadOnlyFromALocalDiskAndAPickedOneAsBefore) {
    writeFileBytes(run / "file.txt", "9.9.9.9 picked");
    const Text devicePath = "\\\\?\\" + run / "file.txt";
    load("system");
    for (const Text& name : {devicePath, Text("\\\\.\\pipe\\quillane"), Text("\\\\host\\share\\file.txt")}) {
        view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No)
            .expectMessage(cannotRead + name, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importDroppedFiles({name});
        EXPECT_EQ(view.editor, L"system") << name;
    }

    view.expectChooser(devicePath)
        .expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importIntoEditor();
    EXPECT_EQ(view.editor, L"9.9.9.9 picked");
}

TEST_F(EditorCommandsTest, AnExistingEmptyFileImportsAsTheEmptyText) {
    const Text empty = run / "empty.txt";
    writeFileBytes(empty, "");
    load("a");
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({empty});
    EXPECT_EQ(view.editor, L"a\r\n");
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles({empty});
    EXPECT_EQ(view.editor, L"");
    EXPECT_EQ(controller.currentBuffer(), L"");
}

TEST_F(EditorCommandsTest, SeveralDroppedFilesImportInDropOrderJoinedByLineBreaks) {
    writeFileBytes(run / "b.txt", "B");
    writeFileBytes(run / "a.txt", "A\r\n");
    writeFileBytes(run / "empty.txt", "");
    const std::vector<Text> drop = {run / "b.txt", run / "a.txt", run / "empty.txt"};

    load("system");
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles(drop);
    EXPECT_EQ(view.editor, L"B\r\nA\r\n\r\n");
    EXPECT_EQ(controller.currentBuffer(), L"B\r\nA\r\n\r\n");

    load("x");
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({run / "a.txt", run / "b.txt"});
    EXPECT_EQ(view.editor, L"x\r\nA\r\n\r\nB");

    // One unreadable item stops the whole drop, named in the message.
    CreateDirectoryA((run / "folder").c_str(), nullptr);
    const int writesBefore = view.editorWrites;
    view.expectMessage(appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No)
        .expectMessage(cannotRead + run / "folder", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importDroppedFiles({run / "a.txt", run / "folder", run / "b.txt"});
    EXPECT_EQ(view.editorWrites, writesBefore);
    EXPECT_EQ(view.editor, L"x\r\nA\r\n\r\nB");
}

TEST_F(EditorCommandsTest, ADropThatNamesNoFileDoesNothingAtAll) {
    load("system");
    const int writesBefore = view.editorWrites;
    commands.importDroppedFiles({});
    EXPECT_TRUE(view.dialogs.empty());
    EXPECT_EQ(view.editorWrites, writesBefore);
    EXPECT_EQ(view.editor, L"system");
}

// ---- import into the profile folder

TEST_F(EditorCommandsTest, ImportIntoProfilesReportsEachOutcome) {
    const Text source = run / "in.txt";
    writeFileBytes(source, "imported");
    writeProfile("p", "old p");
    addProfileEntry("p");
    select(2);
    const auto entriesBefore = view.entries;

    struct Case {
        Text sourcePath;
        Text name;
        Text message;
        Text profileAfter;
    };
    const Case cases[] = {
        {source, "new", "导入成功 重启本程序生效!", "imported"},
        {source, "p", "导入成功 重启本程序生效!", "imported"},
        {source, currentName, "导入成功 重启本程序生效!", "imported"},
        // The folder exists, so a failed copy is followed by a failed folder creation.
        {run / "missing.txt", "q", "导入失败 请手动在本软件目录下创建 diy 为名的文件夹", ""},
    };
    for (const Case& c : cases) {
        view.expectChooser(c.sourcePath)
            .expectPrompt("请输入导入名", "导入名", c.name)
            .expectMessage(c.message, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importIntoProfiles();
        EXPECT_EQ(profileOnDisk(c.name), c.profileAfter) << c.name;
    }
    EXPECT_EQ(view.entries, entriesBefore);
    EXPECT_EQ(view.editor, L"old p");
    select(2);
    EXPECT_EQ(view.editor, L"imported");
}

TEST_F(EditorCommandsTest, ImportIntoProfilesWithoutTheFolder) {
    removeTree(HostsPaths::profileFolder());
    view.expectChooser(run / "missing.txt")
        .expectPrompt("请输入导入名", "导入名", "q")
        .expectMessage("复制到diy目录失败", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoProfiles();
    EXPECT_TRUE(fileExists(HostsPaths::profileFolder()));

    writeFileBytes(run / "in.txt", "imported");
    view.expectChooser(run / "in.txt")
        .expectPrompt("请输入导入名", "导入名", "q")
        .expectMessage("导入成功 重启本程序生效!", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoProfiles();
    EXPECT_EQ(profileOnDisk("q"), "imported");
}

TEST_F(EditorCommandsTest, ImportIntoProfilesRefusesAMissingOrImproperName) {
    writeFileBytes(run / "in.txt", "imported");
    removeTree(HostsPaths::profileFolder());
    view.expectChooser(run / "in.txt")
        .expectPrompt("请输入导入名", "导入名", "")
        .expectMessage("请输入文件名", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoProfiles();
    for (const Text name : {"..\\out", "a/b", "c:x", "CON", "nul.txt", "..", " . "}) {
        view.expectChooser(run / "in.txt")
            .expectPrompt("请输入导入名", "导入名", name)
            .expectMessage(notAllowed, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importIntoProfiles();
    }
    EXPECT_FALSE(fileExists(HostsPaths::profileFolder()));
    EXPECT_FALSE(fileExists(run / "out"));
}

// ---- new profile

TEST_F(EditorCommandsTest, NewProfileCreatesAnEmptyFileAndAppendsAnUnselectedEntry) {
    load("system");
    for (const Text& name : {Text("p"), currentName + " ", presetName}) {
        view.expectPrompt("请输入名称", "hosts名", name);
        commands.newProfile();
        EXPECT_TRUE(fileExists(profilePath(name))) << name;
        EXPECT_EQ(profileOnDisk(name), "");
        EXPECT_EQ(view.entries.back(), name);
    }
    EXPECT_EQ(view.entries.size(), 5u);
    EXPECT_EQ(view.selection, 0);
    EXPECT_EQ(view.editor, L"system");
    EXPECT_FALSE(view.saveProfileEnabled);
}

TEST_F(EditorCommandsTest, NewProfileRefusesNamesBeforeTouchingAnyFile) {
    removeTree(HostsPaths::profileFolder());
    struct Case {
        Text name;
        Text message;
    };
    const Case cases[] = {
        {"", "请输入名称"},  {currentName, notAllowed}, {"..\\out", notAllowed}, {"a\\b", notAllowed},
        {"x:y", notAllowed}, {"AUX", notAllowed},       {"...", notAllowed},
    };
    for (const Case& c : cases) {
        view.expectPrompt("请输入名称", "hosts名", c.name)
            .expectMessage(c.message, MessageButtons::Ok, "", MessageResult::Ok);
        commands.newProfile();
    }
    EXPECT_EQ(view.entries.size(), 2u);
    EXPECT_FALSE(fileExists(HostsPaths::profileFolder()));
    EXPECT_FALSE(fileExists(run / "out"));
}

TEST_F(EditorCommandsTest, NewProfileOfAnExistingNameKeepsTheFileAndAddsNoEntry) {
    writeProfile("p", "keep me");
    addProfileEntry("p");
    view.expectPrompt("请输入名称", "hosts名", "p")
        .expectMessage("该名称已存在", MessageButtons::Ok, "", MessageResult::Ok);
    commands.newProfile();
    EXPECT_EQ(profileOnDisk("p"), "keep me");
    EXPECT_EQ(view.entries.size(), 3u);
}

TEST_F(EditorCommandsTest, NewProfileThatCannotBeCreatedIsReportedAndNotListed) {
    removeTree(HostsPaths::profileFolder());
    writeFileBytes(HostsPaths::profileFolder(), "a file where the folder belongs");
    view.expectPrompt("请输入名称", "hosts名", "p")
        .expectMessage("新建失败", MessageButtons::Ok, "", MessageResult::Ok);
    commands.newProfile();
    EXPECT_EQ(view.entries.size(), 2u);
}

// ---- delete profile

TEST_F(EditorCommandsTest, DeleteProfileRemovesFileAndEntryAndShowsTheCurrentBuffer) {
    writeProfile("p", "profile p");
    writeProfile("q", "profile q");
    addProfileEntry("p");
    addProfileEntry("q");
    load("system");
    tickManualEdit(true);
    type(L"current edited");
    select(2);
    view.expectMessage(deleteQuestion("p"), MessageButtons::OkCancel, "", MessageResult::Ok);
    commands.deleteProfile();
    EXPECT_FALSE(fileExists(profilePath("p")));
    EXPECT_EQ(view.entries, (std::vector<Text>{currentName, presetName, "q"}));
    EXPECT_EQ(view.selection, 0);
    EXPECT_EQ(view.editor, L"current edited");
    EXPECT_FALSE(view.saveProfileEnabled);
    EXPECT_EQ(profileOnDisk("q"), "profile q");
}

// Cancel changes nothing, the edits not yet saved included; a failed delete shows the entry again.
TEST_F(EditorCommandsTest, CancelledDeleteKeepsTheEditsAndFailedDeleteShowsTheEntryAgain) {
    writeProfile("p", "profile p");
    addProfileEntry("p");
    addProfileEntry("gone");
    select(2);
    tickManualEdit(true);
    type(L"unstored edit");
    view.expectMessage(deleteQuestion("p"), MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.deleteProfile();
    EXPECT_EQ(view.editor, L"unstored edit");
    EXPECT_EQ(view.selection, 2);
    EXPECT_TRUE(view.saveProfileEnabled);
    EXPECT_EQ(profileOnDisk("p"), "profile p");

    select(3);
    type(L"edit");
    view.expectMessage(deleteQuestion("gone"), MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(deleteFailed, MessageButtons::Ok, "", MessageResult::Ok);
    commands.deleteProfile();
    EXPECT_EQ(view.entries.size(), 4u);
    EXPECT_EQ(view.selection, 3);
    EXPECT_EQ(view.editor, L"");
    EXPECT_TRUE(view.saveProfileEnabled);
}

TEST_F(EditorCommandsTest, DeleteWithNothingSelectedAsksAboutTheEmptyName) {
    select(-1);
    view.expectMessage("您确定要删除\"\"吗?", MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(deleteFailed, MessageButtons::Ok, "", MessageResult::Ok);
    commands.deleteProfile();
    EXPECT_EQ(view.entries.size(), 2u);
    EXPECT_EQ(view.selection, -1);
    EXPECT_EQ(view.editor, L"");
    EXPECT_TRUE(view.saveProfileEnabled);
}

// A fixed entry is never deleted, not even when a profile file shares its text.
TEST_F(EditorCommandsTest, DeleteRefusesTheFixedEntries) {
    writeProfile(currentName, "file named current");
    writeProfile(presetName, "file named preset");
    load("system");
    tickManualEdit(true);
    type(L"current edited");
    for (int fixed : {0, 1}) {
        select(fixed);
        const Text name = view.entries[static_cast<std::size_t>(fixed)];
        view.expectMessage(deleteQuestion(name), MessageButtons::OkCancel, "", MessageResult::Ok)
            .expectMessage(deleteFailed, MessageButtons::Ok, "", MessageResult::Ok);
        commands.deleteProfile();
        EXPECT_EQ(view.entries, (std::vector<Text>{currentName, presetName}));
        EXPECT_EQ(view.selection, fixed);
        EXPECT_FALSE(view.saveProfileEnabled);

        view.expectMessage(deleteQuestion(name), MessageButtons::OkCancel, "", MessageResult::Cancel);
        commands.deleteProfile();
    }
    EXPECT_EQ(profileOnDisk(currentName), "file named current");
    EXPECT_EQ(profileOnDisk(presetName), "file named preset");
    select(0);
    EXPECT_EQ(view.editor, L"current edited");
}

// ---- the rest

// The context menu opens over any entry; its items act on the selected one.
TEST_F(EditorCommandsTest, TheProfileMenuActsOnTheSelectedEntry) {
    writeProfile("p", "profile p");
    writeProfile("q", "profile q");
    addProfileEntry("p");
    addProfileEntry("q");
    select(2);
    view.expectMessage(deleteQuestion("p"), MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.deleteProfile();
    EXPECT_EQ(view.selection, 2);
    EXPECT_EQ(view.editor, L"profile p");
}

TEST_F(EditorCommandsTest, InformationBoxes) {
    view.expectMessage(
        "除了界面一目了然的使用方法之外\r\n您还可以将自己的Hosts格式的文件拖拽到界面上\r\n这样也可以完成导入",
        MessageButtons::Ok, "", MessageResult::Ok);
    commands.showUsage();
    // The version the build was configured with.
    view.expectMessage("Quillane\r\n版本：" QUILLANE_VERSION_TEXT, MessageButtons::Ok, "关于",
                       MessageResult::Ok);
    commands.showAbout();
}

} // namespace
