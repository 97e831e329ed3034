// 导入hosts and drops into the editor, and 导入到自定hosts表 into the profile folder.
#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/EncodedBytes.h"

#include <windows.h>

#include <string_view>

namespace {

using EditorCommandsTest = EditorFixture;

// Yes puts a line break between the old text and the file's without looking at either: an empty
// editor gains a leading break, and "a\r\n" ends up with a blank line before the import.
TEST_F(EditorCommandsTest, ImportIntoEditorReplacesOrAppendsAfterTheQuestion) {
    const Text source = run / "in.txt";
    // The length is given because the literal holds a zero byte: 11 for the address line, 2 for
    // its break, 1 for the zero and 4 for "tail" make 18. The import ends at the zero, so "tail"
    // is in no expected text.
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
        // Taken after load, so that only the writes of the import itself are counted.
        const int writesBefore = view.editorWrites;
        view.expectChooser(source).expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "",
                                                 c.answer);
        commands.importIntoEditor();
        EXPECT_EQ(view.editor, c.editorAfter);
        EXPECT_EQ(controller.currentBuffer(), c.editorAfter);
        // Old and new text reach the control in a single write, and Cancel causes none.
        EXPECT_EQ(view.editorWrites, writesBefore + (c.answer == MessageResult::Cancel ? 0 : 1));
    }
    // The import changes the text without lifting the read-only state, since manual editing was
    // never ticked.
    EXPECT_TRUE(view.editorReadOnly);
}

TEST_F(EditorCommandsTest, TheFileIsReadAfterTheAnswer) {
    const Text source = run / "in.txt";
    writeFileBytes(source, "before");
    // The callback rewrites the file while the question is up. A command that read the file before
    // asking would put "before" into the editor.
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No,
                       [&] { writeFileBytes(source, "after"); });
    commands.importDroppedFiles({source});
    EXPECT_EQ(view.editor, L"after");

    // Created only while the question is up: still imported.
    const Text late = run / "late.txt";
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes,
                       [&] { writeFileBytes(late, "late"); });
    commands.importDroppedFiles({late});
    EXPECT_EQ(view.editor, L"after\r\nlate");
}

// An import under a profile is an unsaved edit of the control: neither the profile's file nor the
// text kept for entry 0 takes it, so going back to entry 0 shows "system" again.
TEST_F(EditorCommandsTest, ImportUnderAProfileChangesOnlyTheEditor) {
    writeProfile("p", "profile p");
    addProfileEntry("p");
    load("system");
    // Entries 0 and 1 are the built-in ones, so the first profile added is entry 2.
    select(2);
    const Text source = run / "in.txt";
    writeFileBytes(source, "imported");
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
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
    view.expectChooser(source).expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "",
                                             MessageResult::No);
    commands.importIntoEditor();
    // The completed import above gives the editor a known text; the count from here on must not
    // move.
    const int writesBefore = view.editorWrites;
    // Nothing is scripted after this chooser or the next, so a question or a name prompt that
    // followed either would fail the test.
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
    // Held until the test ends, so that locked.txt cannot be read in any round of the loop.
    HeldFile held(run / "locked.txt");
    ASSERT_TRUE(held.held());
    // The length is given because the bytes start with zeros. Without it the string would be
    // empty, and an empty file is imported without any error.
    writeFileBytes(run / "utf32.txt", Text("\0\0\xFE\xFF\0\0\0"
                                           "a",
                                           8));
    // The pattern "*.txt" matches files in the folder, yet it must be reported like a missing file
    // and not be expanded.
    const Text sources[] = {run / "missing.txt", run / "folder", run / "locked.txt",
                            run / "utf32.txt",   run / "*.txt",  ""};

    load("system");
    tickManualEdit(true);
    type(L"unsaved edit");
    for (const Text& source : sources) {
        for (MessageResult answer : {MessageResult::Yes, MessageResult::No}) {
            const int writesBefore = view.editorWrites;
            // The question comes first and the error second, because the file is opened only after
            // the answer.
            view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", answer)
                .expectMessage(shown::cannotRead + source, MessageButtons::Ok, "", MessageResult::Ok);
            commands.importDroppedFiles({source});
            EXPECT_EQ(view.editorWrites, writesBefore) << source;
        }
    }
    // After Cancel the file is not tried at all, so a missing one brings no error message.
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Cancel);
    commands.importDroppedFiles({run / "missing.txt"});

    view.expectChooser(run / "missing.txt")
        .expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No)
        .expectMessage(shown::cannotRead + run / "missing.txt", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoEditor();

    EXPECT_EQ(view.editor, L"unsaved edit");
    // The excursion reloads the editor from the Current buffer, which shows that the failed
    // imports left the buffer alone as well as the control.
    select(1);
    select(0);
    EXPECT_EQ(view.editor, L"unsaved edit");
}

// A dropped name comes from another process: one that is no drive path is refused with the unreadable
// message, while the same name picked in the Open dialog is read as before.
TEST_F(EditorCommandsTest, ADroppedNameIsReadOnlyFromALocalDiskAndAPickedOneAsBefore) {
    writeFileBytes(run / "file.txt", "9.9.9.9 picked");
    // This names the file just written, in its device form. The file itself is readable, as the
    // chooser part below shows, so the drop is refused for the form of the name alone.
    const Text devicePath = "\\\\?\\" + run / "file.txt";
    load("system");
    for (const Text& name : {devicePath, Text("\\\\.\\pipe\\quillane"), Text("\\\\host\\share\\file.txt")}) {
        view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No)
            .expectMessage(shown::cannotRead + name, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importDroppedFiles({name});
        EXPECT_EQ(view.editor, L"system") << name;
    }

    view.expectChooser(devicePath)
        .expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importIntoEditor();
    EXPECT_EQ(view.editor, L"9.9.9.9 picked");
}

// An empty file that exists is a successful read: Yes appends just the line break, and No empties
// both the editor and the Current buffer.
TEST_F(EditorCommandsTest, AnExistingEmptyFileImportsAsTheEmptyText) {
    const Text empty = run / "empty.txt";
    writeFileBytes(empty, "");
    load("a");
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({empty});
    EXPECT_EQ(view.editor, L"a\r\n");
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles({empty});
    EXPECT_EQ(view.editor, L"");
    EXPECT_EQ(controller.currentBuffer(), L"");
}

TEST_F(EditorCommandsTest, SeveralDroppedFilesImportInDropOrderJoinedByLineBreaks) {
    writeFileBytes(run / "b.txt", "B");
    writeFileBytes(run / "a.txt", "A\r\n");
    writeFileBytes(run / "empty.txt", "");
    // The order is deliberately not alphabetical, so that sorting the names would show in the
    // result.
    const std::vector<Text> drop = {run / "b.txt", run / "a.txt", run / "empty.txt"};

    load("system");
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles(drop);
    // One question covers the whole drop. "B", "A\r\n" and "" are joined by two breaks, giving
    // "B", break, "A", break, break: the empty file adds no text but still gets its separator.
    EXPECT_EQ(view.editor, L"B\r\nA\r\n\r\n");
    EXPECT_EQ(controller.currentBuffer(), L"B\r\nA\r\n\r\n");

    load("x");
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::Yes);
    commands.importDroppedFiles({run / "a.txt", run / "b.txt"});
    // The break after the old "x" is added in the same way as those between files, and the blank
    // line comes from A's own break followed by the separator.
    EXPECT_EQ(view.editor, L"x\r\nA\r\n\r\nB");

    // One unreadable item stops the whole drop, named in the message.
    CreateDirectoryA((run / "folder").c_str(), nullptr);
    const int writesBefore = view.editorWrites;
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No)
        .expectMessage(shown::cannotRead + run / "folder", MessageButtons::Ok, "", MessageResult::Ok);
    // The readable a.txt comes before the failing item, yet nothing of it reaches the editor: the
    // text is written only once every file has been read.
    commands.importDroppedFiles({run / "a.txt", run / "folder", run / "b.txt"});
    EXPECT_EQ(view.editorWrites, writesBefore);
    EXPECT_EQ(view.editor, L"x\r\nA\r\n\r\nB");
}

// An empty list ends the command before the question, which would otherwise fail the test as an
// unscripted dialog.
TEST_F(EditorCommandsTest, ADropThatNamesNoFileDoesNothingAtAll) {
    load("system");
    const int writesBefore = view.editorWrites;
    commands.importDroppedFiles({});
    EXPECT_TRUE(view.dialogs.empty());
    EXPECT_EQ(view.editorWrites, writesBefore);
    EXPECT_EQ(view.editor, L"system");
}

TEST_F(EditorCommandsTest, ImportIntoProfilesReportsEachOutcome) {
    const Text source = run / "in.txt";
    writeFileBytes(source, "imported");
    writeProfile("p", "old p");
    addProfileEntry("p");
    // Entry 2 is the profile "p", so one of the cases below overwrites the file whose text the
    // editor is showing.
    select(2);
    const auto entriesBefore = view.entries;

    struct Case {
        Text sourcePath;
        Text name;
        Text message;
        Text profileAfter;
    };
    // An existing profile is overwritten without a further question, and the name of the Current
    // entry is accepted as a file name like any other.
    const Case cases[] = {
        {source, "new", shown::importDone, "imported"},
        {source, "p", shown::importDone, "imported"},
        {source, shown::current, shown::importDone, "imported"},
        // The folder exists, so a failed copy is followed by a failed folder creation.
        {run / "missing.txt", "q", shown::importFailed, ""},
    };
    for (const Case& c : cases) {
        view.expectChooser(c.sourcePath)
            .expectPrompt(shown::importNamePrompt, shown::importNameCaption, c.name)
            .expectMessage(c.message, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importIntoProfiles();
        EXPECT_EQ(profileOnDisk(c.name), c.profileAfter) << c.name;
    }
    // The import only writes files: "new" does not appear in the list, and the editor keeps the
    // old text of "p" until the entry is selected again, which reads the file afresh.
    EXPECT_EQ(view.entries, entriesBefore);
    EXPECT_EQ(view.editor, L"old p");
    select(2);
    EXPECT_EQ(view.editor, L"imported");
}

TEST_F(EditorCommandsTest, ImportIntoProfilesWithoutTheFolder) {
    // With the folder gone, the failed copy is followed by a folder creation that succeeds, so the
    // message differs from the one given when the folder already exists.
    removeTree(HostsPaths::profileFolder());
    view.expectChooser(run / "missing.txt")
        .expectPrompt(shown::importNamePrompt, shown::importNameCaption, "q")
        .expectMessage("复制到diy目录失败", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoProfiles();
    EXPECT_TRUE(fileExists(HostsPaths::profileFolder()));

    writeFileBytes(run / "in.txt", "imported");
    // This import finds the folder that the failed attempt left behind.
    view.expectChooser(run / "in.txt")
        .expectPrompt(shown::importNamePrompt, shown::importNameCaption, "q")
        .expectMessage(shown::importDone, MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoProfiles();
    EXPECT_EQ(profileOnDisk("q"), "imported");
}

TEST_F(EditorCommandsTest, ImportIntoProfilesRefusesAMissingOrImproperName) {
    writeFileBytes(run / "in.txt", "imported");
    // With the folder removed, its absence at the end shows that a refused name stops the command
    // before it copies or creates anything.
    removeTree(HostsPaths::profileFolder());
    view.expectChooser(run / "in.txt")
        .expectPrompt(shown::importNamePrompt, shown::importNameCaption, "")
        .expectMessage("请输入文件名", MessageButtons::Ok, "", MessageResult::Ok);
    commands.importIntoProfiles();
    // The names cover path separators, a drive colon, device names with and without an extension,
    // and names of only dots and spaces. The first one would lead from diy up into the run folder,
    // hence the check for "out" below.
    for (const Text name : {"..\\out", "a/b", "c:x", "CON", "nul.txt", "..", " . "}) {
        view.expectChooser(run / "in.txt")
            .expectPrompt(shown::importNamePrompt, shown::importNameCaption, name)
            .expectMessage(shown::notAllowed, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importIntoProfiles();
    }
    EXPECT_FALSE(fileExists(HostsPaths::profileFolder()));
    EXPECT_FALSE(fileExists(run / "out"));
}

} // namespace
