// Locked places: a hosts file or profile held by another program, or one that cannot be read.
#include "core/FileIo.h"
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/e2e/Faults.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/FileListData.h"
#include "tests/support/FileState.h"
#include "tests/support/ShownTexts.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestTexts.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace driver;

TEST_F(Faults, ALockedHostsFileFailsTheSaveClearlyAndStaysIntactAndMarked) {
    systemHosts.write("1.1.1.1 loaded");
    prepare();
    const Text target = savedHostsPath();
    writeFileBytes(target, "2.2.2.2 on disk");
    launch();
    {
        HeldFile lock(target);
        ASSERT_TRUE(lock.held());
        PostMessageA(saveSystem, BM_CLICK, 0, 0);
        const std::optional<Box> box = waitForMessageBox(processId());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, shown::saveFailed);
        EXPECT_EQ(box->caption, shown::errorCaption);
        answer(box->window, IDOK);
        EXPECT_TRUE(waitUntil([&] { return (FileIo::getAttributes(target) & ~0x20) == 4; }))
            << "marked System after the box";
    }
    EXPECT_EQ(readFileBytes(target), "2.2.2.2 on disk");
    EXPECT_EQ(filesIn(etc()), std::vector<Text>{"hosts"});
}

// A profile that cannot be written says so, and the edit stays to be saved again; a success is silent.
TEST_F(Faults, AProfileThatCannotBeWrittenFailsTheSaveWithABoxAndKeepsTheEdit) {
    systemHosts.write("");
    prepare();
    addProfile("work", "3.3.3.3 kept");
    launch();
    ASSERT_TRUE(waitForEntries(3));
    clickListEntry(list, 2);
    ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == "3.3.3.3 kept"; }));
    SendMessageA(manualEdit, BM_CLICK, 0, 0);
    setEditText(editor, "4.4.4.4 edited");
    const Text profile = runFolder + "\\diy\\work";
    const auto saveFails = [&] {
        PostMessageA(saveProfile, BM_CLICK, 0, 0);
        const std::optional<Box> box = answerNextBox(processId(), IDOK);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, shown::saveFailed);
        EXPECT_EQ(box->caption, shown::errorCaption);
    };
    {
        HeldFile lock(profile);
        ASSERT_TRUE(lock.held());
        // Held until the failure is reported: the writer waits out brief locks first.
        saveFails();
    }
    EXPECT_EQ(readFileBytes(profile), "3.3.3.3 kept");
    ASSERT_TRUE(SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_READONLY));
    saveFails();
    ASSERT_TRUE(SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(readFileBytes(profile), "3.3.3.3 kept");
    EXPECT_EQ(filesIn(runFolder + "\\diy"), std::vector<Text>{"work"});
    EXPECT_EQ(editTextOf(editor), "4.4.4.4 edited") << "the edit is still there to save again";
    EXPECT_TRUE(clickAndWait(saveProfile)) << "a box came up for a save that worked";
    EXPECT_EQ(readFileBytes(profile), "4.4.4.4 edited");
}

// A file that is there but cannot be read is no empty text: the user is told, once the window is up, and
// the empty editor cannot be saved over the profile it stands for until that has been read.
TEST_F(Faults, AnUnreadableHostsFileOrProfileIsReportedAndAProfileIsNotSavedOver) {
    systemHosts.write("9.9.9.9 locked away");
    prepare();
    addProfile("work", "3.3.3.3 kept");
    {
        HeldFile lock(SystemHostsGuard::path());
        ASSERT_TRUE(lock.held());
        launch();
        const std::optional<Box> box = waitForMessageBox(processId());
        ASSERT_TRUE(box);
        EXPECT_TRUE(IsWindowVisible(main)) << "reported before the window showed";
        EXPECT_EQ(box->text, shown::cannotRead + SystemHostsGuard::path());
        answer(box->window, IDOK);
    }
    EXPECT_EQ(editTextOf(editor), "");
    EXPECT_TRUE(noMessageBoxFor(processId(), 300)) << "reported twice";

    ASSERT_TRUE(waitForEntries(3));
    const Text profile = runFolder + "\\diy\\work";
    {
        HeldFile lock(profile);
        ASSERT_TRUE(lock.held());
        clickListEntry(list, 2);
        const std::optional<Box> box = answerNextBox(processId(), IDOK);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, shown::cannotRead + profile);
        EXPECT_EQ(editTextOf(editor), "");
        EXPECT_FALSE(IsWindowEnabled(saveProfile));
    }
    clickListEntry(list, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindowEnabled(saveProfile); }));
    clickListEntry(list, 2);
    EXPECT_TRUE(
        waitUntil([&] { return editTextOf(editor) == "3.3.3.3 kept" && IsWindowEnabled(saveProfile); }));
    EXPECT_EQ(readFileBytes(profile), "3.3.3.3 kept");
}

} // namespace
