#include "core/BuiltinTexts.h"
#include "core/ProfileStore.h"
#include "core/SystemHostsBackup.h"
#include "tests/editor/EditorFixture.h"

#include <algorithm>
#include <memory>

namespace {

using EditorControllerTest = EditorFixture;

using StartUpTest = SystemHostsFixture;

TEST_F(StartUpTest, PutsTheSystemTextIntoEditorAndCurrentBuffer) {
    EXPECT_EQ(view.entries, (std::vector<Text>{shown::current, shown::preset}));
    writeFileBytes(hosts(), Text("127.0.0.1 a\r\n\0after a zero", 26));
    controller.start();
    EXPECT_EQ(view.selection, 0);
    EXPECT_EQ(view.editor, L"127.0.0.1 a\r\n");
    EXPECT_EQ(view.editorWrites, 1);
    EXPECT_TRUE(view.editorReadOnly);
    EXPECT_FALSE(view.saveProfileEnabled);
    EXPECT_EQ(controller.currentBuffer(), L"127.0.0.1 a\r\n");
}

// A hosts file that is there but cannot be read is reported once the window is up, once; a missing one is
// the empty text in silence. Either way the editor and the Current buffer start empty.
TEST_F(StartUpTest, AnUnreadableHostsFileIsReportedAfterShowingAndAMissingOneIsNot) {
    enum Kind { Missing, Folder, Locked, Utf32 };
    for (Kind kind : {Missing, Folder, Locked, Utf32}) {
        removeTree(hosts());
        if (kind == Folder) {
            ASSERT_TRUE(CreateDirectoryA(hosts().c_str(), nullptr));
        }
        if (kind == Locked) writeFileBytes(hosts(), "127.0.0.1 locked");
        // A UTF-32 file is no empty UTF-16 text.
        if (kind == Utf32)
            writeFileBytes(hosts(), Text("\xFF\xFE\0\0"
                                         "1\0\0\0",
                                         8));
        std::unique_ptr<HeldFile> held(kind == Locked ? new HeldFile(hosts()) : nullptr);
        ASSERT_TRUE(!held || held->held());
        FakeView window;
        EditorController starting(window);
        window.editor = L"left over";
        starting.start();
        EXPECT_TRUE(window.dialogs.empty()) << "reported before the window is up, case " << kind;
        if (kind != Missing)
            window.expectMessage(shown::cannotRead + HostsPaths::systemHostsReadPath(), MessageButtons::Ok,
                                 "", MessageResult::Ok);
        starting.reportStartUpRead();
        starting.reportStartUpRead();
        window.verifyScriptDone();
        EXPECT_EQ(window.editor, L"") << "case " << kind;
        EXPECT_EQ(starting.currentBuffer(), L"") << "case " << kind;
    }
}

TEST_F(StartUpTest, ListingAppendsEveryProfileAfterTheFixedEntriesAndMovesNoSelection) {
    writeProfile("b", "");
    writeProfile("\xB5\xB1", "");
    writeProfile("x.~saving", ""); // a killed save's leftover is no profile
    controller.start();
    controller.onProfilesListed(ProfileStore::list(), true);
    ASSERT_EQ(view.entries.size(), 4u);
    EXPECT_EQ(view.entries[0], shown::current);
    EXPECT_EQ(view.entries[1], shown::preset);
    std::vector<Text> profiles(view.entries.begin() + 2, view.entries.end());
    std::sort(profiles.begin(), profiles.end()); // the file system's order
    EXPECT_EQ(profiles, (std::vector<Text>{"b", "\xB5\xB1"}));
    EXPECT_EQ(view.selection, 0);
    EXPECT_TRUE(view.dialogs.empty());
}

// The listing hands over what it found while the user goes on. A profile made meanwhile, by a save to the
// system or by 新建, is listed when it is made, and once, even when the listing found its file too; one
// deleted meanwhile stays gone.
TEST_F(StartUpTest, AProfileMadeWhileTheListingRunsIsListedOnce) {
    const Text kept = SystemHostsBackup::profileName;
    writeProfile("a", "");
    writeFileBytes(hosts(), "127.0.0.1 old");
    controller.start();
    controller.onProfilesListed(std::vector<Text>{"a"}, false);

    select(1);
    view.expectMessage("保存完成", MessageButtons::Ok, "完成", MessageResult::Ok);
    commands.saveToSystem();
    for (const Text& name : {Text("n"), Text("gone")}) {
        view.expectPrompt("请输入名称", "hosts名", name);
        commands.newProfile();
    }
    EXPECT_EQ(view.entries, (std::vector<Text>{shown::current, shown::preset, "a", kept, "n", "gone"}));
    select(5);
    view.expectMessage("您确定要删除\"gone\"吗?", MessageButtons::OkCancel, "", MessageResult::Ok);
    commands.deleteProfile();

    controller.onProfilesListed(std::vector<Text>{kept, "gone", "n", "b"}, true);
    EXPECT_EQ(view.entries, (std::vector<Text>{shown::current, shown::preset, "a", kept, "n", "b"}));
}

// The role of an entry follows from its index alone, whatever its text.
TEST_F(EditorControllerTest, EachListRoleShowsItsTextAndSetsTheSaveButton) {
    writeProfile("p", "profile p");
    writeProfile(shown::current, "file named shown::current");
    writeProfile(shown::preset, "file named shown::preset");
    addProfileEntry("p");
    addProfileEntry(shown::current);
    addProfileEntry(shown::preset);
    addProfileEntry("gone"); // no file
    load("system");

    struct Case {
        int selection;
        WideText editor;
        bool saveEnabled;
    };
    const Case cases[] = {
        {1, wide(BuiltinTexts::adBlockPreset()), false},
        {2, L"profile p", true},
        {3, L"file named shown::current", true},
        {4, L"file named shown::preset", true},
        {5, L"", true},
        {-1, L"", true},
        {0, L"system", false},
    };
    for (const Case& c : cases) {
        view.saveProfileEnabled = !c.saveEnabled;
        select(c.selection);
        EXPECT_EQ(view.editor, c.editor) << "selection " << c.selection;
        EXPECT_EQ(view.saveProfileEnabled, c.saveEnabled) << "selection " << c.selection;
    }
    EXPECT_EQ(controller.currentBuffer(), L"system");
}

// Under entry 0 the Current buffer follows every edit; elsewhere edits never reach it. The buffer is
// taken from the editor only when needed, so each excursion must still find the last edit made under 0.
TEST_F(EditorControllerTest, EditsUnderCurrentSurviveExcursionsAndOtherEditsDoNot) {
    writeProfile("p", "profile p");
    addProfileEntry("p");
    load("system");
    tickManualEdit(true);

    type(L"edit 1");
    type(L"edit 2");
    select(2);
    EXPECT_EQ(view.editor, L"profile p");
    type(L"profile edited");
    select(1);
    type(L"preset edited");
    select(-1);
    type(L"nothing edited");
    select(0);
    EXPECT_EQ(view.editor, L"edit 2");
    EXPECT_EQ(controller.currentBuffer(), L"edit 2");

    // Reading the buffer in between must not stop it from following later edits.
    type(L"edit 3");
    EXPECT_EQ(controller.currentBuffer(), L"edit 3");
    type(L"edit 4");
    select(2);
    EXPECT_EQ(view.editor, L"profile p");
    EXPECT_EQ(profileOnDisk("p"), "profile p");
    select(0);
    EXPECT_EQ(view.editor, L"edit 4");
    select(0);
    EXPECT_EQ(view.editor, L"edit 4");
}

TEST_F(EditorControllerTest, TypingUnderCurrentDoesNotCopyTheEditorText) {
    load("system");
    tickManualEdit(true);
    const int readsBefore = view.editorReads;
    for (int i = 0; i < 100; ++i)
        type(L"system" + std::to_wstring(i));
    EXPECT_EQ(view.editorReads, readsBefore);
    EXPECT_EQ(controller.currentBuffer(), L"system99");
}

TEST_F(EditorControllerTest, FillXpDefaultReachesTheCurrentBufferOnlyUnderEntryZero) {
    writeProfile("p", "profile p");
    addProfileEntry("p");
    load("system");

    select(2);
    commands.fillXpDefault();
    EXPECT_EQ(view.editor, wide(BuiltinTexts::xpDefaultText()));
    EXPECT_TRUE(view.saveProfileEnabled);
    EXPECT_EQ(view.selection, 2);
    EXPECT_EQ(controller.currentBuffer(), L"system");
    EXPECT_EQ(profileOnDisk("p"), "profile p");

    select(0);
    commands.fillXpDefault();
    EXPECT_TRUE(view.editorReadOnly); // works while locked
    select(2);
    select(0);
    EXPECT_EQ(view.editor, wide(BuiltinTexts::xpDefaultText()));
    EXPECT_FALSE(view.saveProfileEnabled);
}

TEST_F(EditorControllerTest, SetEditorTextRunsTheTextChangedReactionOnceEvenForTheSameText) {
    writeProfile("p", "profile p");
    addProfileEntry("p");
    load("system");
    select(2);
    // The selection moves to 0 without a selection reaction (as the delete command does it); the editor
    // still shows the profile, and writing that same text again must make it the Current buffer.
    view.setListSelection(0);
    const int writesBefore = view.editorWrites;
    load("profile p");
    EXPECT_EQ(view.editorWrites, writesBefore + 1);
    EXPECT_EQ(controller.currentBuffer(), L"profile p");
}

TEST_F(EditorControllerTest, SelectingAProfileAgainReadsItsFileAgain) {
    writeProfile("p", "old");
    addProfileEntry("p");
    select(2);
    writeProfile("p", "new");
    select(2);
    EXPECT_EQ(view.editor, L"new");

    DeleteFileA(profilePath("p").c_str());
    select(2);
    EXPECT_EQ(view.editor, L"");
    EXPECT_TRUE(view.saveProfileEnabled);
    tickManualEdit(true);
    type(L"recreated");
    commands.saveProfile();
    EXPECT_EQ(profileOnDisk("p"), "recreated");
}

// Saving the empty editor over a profile that could not be read would destroy it: the button waits until
// the profile has been read. A missing profile is simply empty and may be saved.
TEST_F(EditorControllerTest, AnUnreadableProfileIsReportedAndNotSavableUntilRead) {
    writeProfile("locked", "locked text");
    ASSERT_TRUE(CreateDirectoryA(profilePath("folder").c_str(), nullptr));
    addProfileEntry("locked");
    addProfileEntry("folder");
    {
        HeldFile held(profilePath("locked"));
        ASSERT_TRUE(held.held());
        for (const Text name : {"locked", "folder"}) {
            select(0);
            view.expectMessage(shown::cannotRead + profilePath(name), MessageButtons::Ok, "",
                               MessageResult::Ok, [&] { EXPECT_FALSE(view.saveProfileEnabled) << name; });
            select(name == "locked" ? 2 : 3);
            EXPECT_EQ(view.editor, L"") << name;
            EXPECT_FALSE(view.saveProfileEnabled) << name;
        }
    }
    select(2);
    EXPECT_EQ(view.editor, L"locked text");
    EXPECT_TRUE(view.saveProfileEnabled);
}

TEST_F(EditorControllerTest, SaveProfileWritesTheEditorTextAndChangesNothingElse) {
    writeProfile("p", "old");
    addProfileEntry("p");
    load("system");
    select(2);
    tickManualEdit(true);
    type(L"127.0.0.1 当\r\n");
    commands.saveProfile();
    EXPECT_EQ(profileOnDisk("p"), "127.0.0.1 \xB5\xB1\r\n");
    EXPECT_EQ(view.editor, L"127.0.0.1 当\r\n");
    EXPECT_EQ(view.selection, 2);
    EXPECT_EQ(view.entries.size(), 3u);
    EXPECT_EQ(controller.currentBuffer(), L"system");
}

TEST_F(EditorControllerTest, WithNothingSelectedTheSaveButtonWritesNothing) {
    select(-1);
    EXPECT_EQ(view.editor, L"");
    EXPECT_TRUE(view.saveProfileEnabled);
    commands.saveProfile();
    int files = 0;
    WIN32_FIND_DATAA entry{};
    HANDLE search = FindFirstFileA(HostsPaths::profilePattern().c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    EXPECT_EQ(files, 0);
}

TEST_F(EditorControllerTest, TheBoxLocksAndUnlocksTyping) {
    EXPECT_TRUE(view.editorReadOnly);
    for (bool checked : {true, false, true, false}) {
        tickManualEdit(checked);
        EXPECT_EQ(view.editorReadOnly, !checked);
    }
}

} // namespace
