// 保存到系统: the text written, the file marked System after the box, the replaced text kept.
#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/EncodedBytes.h"

#include <windows.h>

#include <string_view>

namespace {

using SaveToSystemTest = SystemHostsFixture;

TEST_F(SaveToSystemTest, SavesTheEditorTextOfAProfileAndMarksSystemAfterTheBox) {
    writeFileBytes(hosts(), "old");
    // A read-only file refuses a plain write, so the save has to clear the attributes first. The
    // old ones do not come back: the file ends up with System alone.
    SetFileAttributesA(hosts().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    writeProfile("p", "profile p");
    addProfileEntry("p");
    load("system");
    select(2);
    tickManualEdit(true);
    type(L"edited profile");

    // The start values differ from the expected 0 and 1, so a box that never runs its callback
    // fails the checks.
    int attributesDuringBox = -2;
    Text contentDuringBox;
    int flushesBeforeBox = -1;
    // The callback sees the state between the write and the marking: new content, no attributes
    // yet, resolver already flushed.
    view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption, MessageResult::Ok, [&] {
        attributesDuringBox = withoutArchive(FileIo::getAttributes(hosts()));
        contentDuringBox = readFileBytes(hosts());
        flushesBeforeBox = resolverCacheFlushes;
    });
    commands.saveToSystem();

    // The resolver forgets its old answers once the file is written, before the user is told.
    EXPECT_EQ(flushesBeforeBox, 1);
    EXPECT_EQ(resolverCacheFlushes, 1);
    EXPECT_EQ(attributesDuringBox, 0);
    EXPECT_EQ(contentDuringBox, "edited profile");
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(profileOnDisk("p"), "profile p");
    EXPECT_EQ(view.editor, L"edited profile");
    EXPECT_EQ(view.selection, 2);
    EXPECT_TRUE(view.saveProfileEnabled);
    EXPECT_FALSE(view.editorReadOnly);
    // Saving a profile's text to the system leaves the text kept for entry 0 as it was.
    EXPECT_EQ(controller.currentBuffer(), L"system");
}

TEST_F(SaveToSystemTest, AFailedSaveIsReportedAndTheFileStillMarkedAfterTheBox) {
    writeFileBytes(hosts(), "old");
    load("new");
    int attributesDuringBox = -2;
    {
        // The file is held through the whole command, so even the marking happens while it is
        // held; it is released before its content is read back.
        HeldFile held(hosts());
        ASSERT_TRUE(held.held());
        view.expectMessage(shown::saveFailed, MessageButtons::Ok, shown::errorCaption, MessageResult::Ok,
                           [&] { attributesDuringBox = withoutArchive(FileIo::getAttributes(hosts())); });
        commands.saveToSystem();
    }
    // Only the System bit is tested here. The start value -2 has that bit (4) set, so a callback
    // that never ran would still fail.
    EXPECT_EQ(attributesDuringBox & FILE_ATTRIBUTE_SYSTEM, 0);
    EXPECT_EQ(readFileBytes(hosts()), "old");
    // Nothing was written, so the resolver keeps its answers.
    EXPECT_EQ(resolverCacheFlushes, 0);
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(controller.currentBuffer(), L"new");
}

// The way back is the ordinary one: select the kept profile, save it to the system.
TEST_F(SaveToSystemTest, TheReplacedTextIsKeptAsAProfileListedOnceAndRestoresIt) {
    // The 26 bytes are 9 for the address and space, 2 high bytes, 2 for the break, 1 zero and 12
    // for the rest.
    const Text own("10.0.0.1 \xB5\xB1\r\n\0after a zero", 26); // kept whole, past the zero byte
    writeFileBytes(hosts(), own);
    load("system");
    select(1);
    const Text presetText = BuiltinTexts::adBlockPreset();
    view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption, MessageResult::Ok, [&] {
        EXPECT_EQ(profileOnDisk(shown::keptSystemHosts), own) << "kept before the box";
    });
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), presetText);
    EXPECT_EQ(view.entries, (std::vector<Text>{shown::current, shown::preset, shown::keptSystemHosts}));
    EXPECT_EQ(view.selection, 1);

    // The kept profile is made again, and not listed twice.
    DeleteFileA(profilePath(shown::keptSystemHosts).c_str());
    writeFileBytes(hosts(), own);
    view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption, MessageResult::Ok);
    commands.saveToSystem();
    EXPECT_EQ(profileOnDisk(shown::keptSystemHosts), own);
    EXPECT_EQ(view.entries.size(), 3u);

    // Restoring replaces the kept bytes with those it replaces; a save of the same bytes keeps nothing.
    writeFileBytes(hosts(), "other");
    writeProfile(shown::keptSystemHosts, "10.0.0.1 restored\r\n");
    select(2);
    // The first save replaces "other" and keeps it. The second finds the system file already equal
    // to the text; keeping that too would overwrite "other" with the restored bytes, so the
    // expected value stays the same.
    for (const Text& keptAfter : {Text("other"), Text("other")}) {
        view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption, MessageResult::Ok);
        commands.saveToSystem();
        EXPECT_EQ(readFileBytes(hosts()), "10.0.0.1 restored\r\n");
        EXPECT_EQ(profileOnDisk(shown::keptSystemHosts), keptAfter);
    }
    EXPECT_EQ(view.entries.size(), 3u);
}

TEST_F(SaveToSystemTest, ASaveGoesOnWhenTheReplacedTextCannotBeKept) {
    writeFileBytes(hosts(), "old");
    removeTree(HostsPaths::profileFolder());
    // A file under the folder's name means the folder can neither be used nor created. The save
    // still reports success, and no entry is added to the two built-in ones.
    writeFileBytes(HostsPaths::profileFolder(), "a file where the folder belongs");
    load("new");
    view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption, MessageResult::Ok);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), "new");
    EXPECT_EQ(view.entries.size(), 2u);
}

} // namespace
