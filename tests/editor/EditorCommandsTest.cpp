// 新建 and 删除 of profiles, the context menu, 退出 and the information boxes.
#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/EncodedBytes.h"

#include <windows.h>

#include <string_view>

namespace {

using EditorCommandsTest = EditorFixture;

// A new profile is only added to the end of the list. The selection stays on entry 0, so the
// editor keeps the system text and the save button stays off.
TEST_F(EditorCommandsTest, NewProfileCreatesAnEmptyFileAndAppendsAnUnselectedEntry) {
    load("system");
    // An accepted name may resemble a fixed entry: the first one's text plus a space, or the
    // second one's exact text. The bare text of the first is refused in the next test.
    for (const Text& name : {Text("p"), shown::current + " ", shown::preset}) {
        view.expectPrompt(shown::namePrompt, shown::nameCaption, name);
        commands.newProfile();
        EXPECT_TRUE(fileExists(profilePath(name))) << name;
        EXPECT_EQ(profileOnDisk(name), "");
        EXPECT_EQ(view.entries.back(), name);
    }
    // Two fixed entries plus the three made here.
    EXPECT_EQ(view.entries.size(), 5u);
    EXPECT_EQ(view.selection, 0);
    EXPECT_EQ(view.editor, L"system");
    EXPECT_FALSE(view.saveProfileEnabled);
}

TEST_F(EditorCommandsTest, NewProfileRefusesNamesBeforeTouchingAnyFile) {
    // With the folder gone beforehand, a refused name that still got as far as creating something
    // would show up in the checks after the loop.
    removeTree(HostsPaths::profileFolder());
    struct Case {
        Text name;
        Text message;
    };
    // An empty name is answered with the prompt's own text, the others with the refusal.
    // Backslashes and a leading ".." would lead to another folder, a colon has its own meaning in
    // Windows paths, AUX is a reserved device name, and Windows drops trailing dots, which leaves
    // nothing of "...".
    const Case cases[] = {
        {"", shown::namePrompt},     {shown::current, shown::notAllowed}, {"..\\out", shown::notAllowed},
        {"a\\b", shown::notAllowed}, {"x:y", shown::notAllowed},          {"AUX", shown::notAllowed},
        {"...", shown::notAllowed},
    };
    for (const Case& c : cases) {
        view.expectPrompt(shown::namePrompt, shown::nameCaption, c.name)
            .expectMessage(c.message, MessageButtons::Ok, "", MessageResult::Ok);
        commands.newProfile();
    }
    EXPECT_EQ(view.entries.size(), 2u);
    EXPECT_FALSE(fileExists(HostsPaths::profileFolder()));
    // Where "..\\out" would end up if it were joined to the profile folder unchecked.
    EXPECT_FALSE(fileExists(run / "out"));
}

// The existing text must survive, so creating a profile may not truncate a file that is already
// there. The count stays at three: two fixed entries and "p".
TEST_F(EditorCommandsTest, NewProfileOfAnExistingNameKeepsTheFileAndAddsNoEntry) {
    writeProfile("p", "keep me");
    addProfileEntry("p");
    view.expectPrompt(shown::namePrompt, shown::nameCaption, "p")
        .expectMessage("该名称已存在", MessageButtons::Ok, "", MessageResult::Ok);
    commands.newProfile();
    EXPECT_EQ(profileOnDisk("p"), "keep me");
    EXPECT_EQ(view.entries.size(), 3u);
}

TEST_F(EditorCommandsTest, NewProfileThatCannotBeCreatedIsReportedAndNotListed) {
    removeTree(HostsPaths::profileFolder());
    // A plain file now holds the folder's name, so no file can be created beneath it, whatever
    // rights the test runs with.
    writeFileBytes(HostsPaths::profileFolder(), "a file where the folder belongs");
    view.expectPrompt(shown::namePrompt, shown::nameCaption, "p")
        .expectMessage(shown::createFailed, MessageButtons::Ok, "", MessageResult::Ok);
    commands.newProfile();
    EXPECT_EQ(view.entries.size(), 2u);
}

TEST_F(EditorCommandsTest, DeleteProfileRemovesFileAndEntryAndShowsTheCurrentBuffer) {
    writeProfile("p", "profile p");
    writeProfile("q", "profile q");
    addProfileEntry("p");
    addProfileEntry("q");
    load("system");
    tickManualEdit(true);
    // Typed under entry 0, so it belongs to the Current buffer and differs from the loaded
    // "system". The check after the delete can then tell the buffer from the text first loaded.
    type(L"current edited");
    // Indexes 0 and 1 are the fixed entries, so "p" is 2 and "q" is 3.
    select(2);
    view.expectMessage(shown::deleteQuestion("p"), MessageButtons::OkCancel, "", MessageResult::Ok);
    commands.deleteProfile();
    EXPECT_FALSE(fileExists(profilePath("p")));
    EXPECT_EQ(view.entries, (std::vector<Text>{shown::current, shown::preset, "q"}));
    // The selection goes to entry 0, not to "q", which has moved up to index 2.
    EXPECT_EQ(view.selection, 0);
    EXPECT_EQ(view.editor, L"current edited");
    EXPECT_FALSE(view.saveProfileEnabled);
    EXPECT_EQ(profileOnDisk("q"), "profile q");
}

// Cancel changes nothing, the edits not yet saved included; a failed delete shows the entry again.
TEST_F(EditorCommandsTest, CancelledDeleteKeepsTheEditsAndFailedDeleteShowsTheEntryAgain) {
    writeProfile("p", "profile p");
    addProfileEntry("p");
    // Listed without a file, so deleting it must fail.
    addProfileEntry("gone");
    select(2);
    tickManualEdit(true);
    type(L"unstored edit");
    view.expectMessage(shown::deleteQuestion("p"), MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.deleteProfile();
    // Selecting the entry again would have read "profile p" from disk and lost this text.
    EXPECT_EQ(view.editor, L"unstored edit");
    EXPECT_EQ(view.selection, 2);
    EXPECT_TRUE(view.saveProfileEnabled);
    EXPECT_EQ(profileOnDisk("p"), "profile p");

    select(3);
    type(L"edit");
    view.expectMessage(shown::deleteQuestion("gone"), MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(shown::deleteFailed, MessageButtons::Ok, "", MessageResult::Ok);
    commands.deleteProfile();
    EXPECT_EQ(view.entries.size(), 4u);
    EXPECT_EQ(view.selection, 3);
    // Showing the entry again replaces the typed "edit" with the empty text of a missing file.
    // Such a profile may still be saved, so the button stays on.
    EXPECT_EQ(view.editor, L"");
    EXPECT_TRUE(view.saveProfileEnabled);
}

// Confirming gives the failure box, and the view stays as it is with no selection: empty editor,
// save button on.
TEST_F(EditorCommandsTest, DeleteWithNothingSelectedAsksAboutTheEmptyName) {
    select(-1);
    view.expectMessage("您确定要删除\"\"吗?", MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(shown::deleteFailed, MessageButtons::Ok, "", MessageResult::Ok);
    commands.deleteProfile();
    EXPECT_EQ(view.entries.size(), 2u);
    EXPECT_EQ(view.selection, -1);
    EXPECT_EQ(view.editor, L"");
    EXPECT_TRUE(view.saveProfileEnabled);
}

// A fixed entry is never deleted, not even when a profile file shares its text.
TEST_F(EditorCommandsTest, DeleteRefusesTheFixedEntries) {
    // These files bear the fixed entries' texts, so a delete that went by the name alone would
    // find and remove them.
    writeProfile(shown::current, "file named shown::current");
    writeProfile(shown::preset, "file named shown::preset");
    load("system");
    tickManualEdit(true);
    type(L"current edited");
    for (int fixed : {0, 1}) {
        select(fixed);
        const Text name = view.entries[static_cast<std::size_t>(fixed)];
        // The question is asked for a fixed entry too; the refusal comes only after OK, as the
        // ordinary failure box.
        view.expectMessage(shown::deleteQuestion(name), MessageButtons::OkCancel, "", MessageResult::Ok)
            .expectMessage(shown::deleteFailed, MessageButtons::Ok, "", MessageResult::Ok);
        commands.deleteProfile();
        EXPECT_EQ(view.entries, (std::vector<Text>{shown::current, shown::preset}));
        EXPECT_EQ(view.selection, fixed);
        EXPECT_FALSE(view.saveProfileEnabled);

        // On Cancel the question is the only box, with no failure message after it.
        view.expectMessage(shown::deleteQuestion(name), MessageButtons::OkCancel, "", MessageResult::Cancel);
        commands.deleteProfile();
    }
    EXPECT_EQ(profileOnDisk(shown::current), "file named shown::current");
    EXPECT_EQ(profileOnDisk(shown::preset), "file named shown::preset");
    // The edit typed before the loop must have outlived both refused deletes and the move to entry
    // 1.
    select(0);
    EXPECT_EQ(view.editor, L"current edited");
}

// The context menu opens over any entry; its items act on the selected one.
TEST_F(EditorCommandsTest, TheProfileMenuActsOnTheSelectedEntry) {
    writeProfile("p", "profile p");
    writeProfile("q", "profile q");
    addProfileEntry("p");
    addProfileEntry("q");
    select(2);
    // The name in the question is the check: "p" at the selected index 2, not "q" at the end of
    // the list. Cancel then leaves selection and text alone.
    view.expectMessage(shown::deleteQuestion("p"), MessageButtons::OkCancel, "", MessageResult::Cancel);
    commands.deleteProfile();
    EXPECT_EQ(view.selection, 2);
    EXPECT_EQ(view.editor, L"profile p");
}

TEST_F(EditorCommandsTest, InformationBoxes) {
    // This box has an empty caption, unlike the one below.
    view.expectMessage(
        "除了界面一目了然的使用方法之外\r\n您还可以将自己的Hosts格式的文件拖拽到界面上\r\n这样也可以完成导入",
        MessageButtons::Ok, "", MessageResult::Ok);
    commands.showUsage();
    view.expectMessage("Quillane\r\n版本：1.0.0.5", MessageButtons::Ok, "关于", MessageResult::Ok);
    commands.showAbout();
}

} // namespace
