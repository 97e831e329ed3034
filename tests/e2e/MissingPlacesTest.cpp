// Missing places: no etc folder, no profile folder that can be made, paths at their longest.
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

using namespace driver;

void Faults::expectNoProfileFolderCanBeMade() {
    const Text source = folder / "source.txt";
    writeFileBytes(source, "8.8.8.8 import");
    const Snapshot aroundBefore = snapshot(folder.path());
    const Snapshot runBefore = snapshot(runFolder);
    launch();

    newProfileNamed("p");
    ASSERT_FALSE(HasFailure());
    const std::optional<Box> refused = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, shown::createFailed);
    EXPECT_EQ(listEntries(list), (std::vector<Text>{shown::current, shown::preset}));

    const std::optional<Box> box = importIntoProfiles(source, "q");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::importFailed);
    EXPECT_EQ(snapshot(folder.path()), aroundBefore);
    EXPECT_EQ(snapshot(runFolder), runBefore);
}

namespace {

TEST_F(Faults, WithoutAnEtcFolderTheSaveFailsAndCreatesNothing) {
    systemHosts.write("5.5.5.5 loaded");
    prepare();
    ASSERT_TRUE(RemoveDirectoryA(etc().c_str()));
    const Snapshot beforeSave = snapshot(folder.path());
    launch();
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    const std::optional<Box> box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveFailed);
    EXPECT_EQ(box->caption, shown::errorCaption);
    EXPECT_TRUE(noMessageBoxFor(processId(), 300));
    EXPECT_EQ(snapshot(folder.path()), beforeSave);
    EXPECT_EQ(readFileBytes(SystemHostsGuard::path()), "5.5.5.5 loaded");
}

TEST_F(Faults, LoadsFromSystemRootAndSavesToWindirWhenTheyDiffer) {
    systemHosts.write("6.6.6.6 from systemroot");
    prepare();
    writeFileBytes(savedHostsPath(), "7.7.7.7 under windir");
    launch();
    EXPECT_EQ(editTextOf(editor), "6.6.6.6 from systemroot");
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    const std::optional<Box> box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    EXPECT_EQ(readFileBytes(savedHostsPath()), "6.6.6.6 from systemroot");
    EXPECT_EQ(readFileBytes(SystemHostsGuard::path()), "6.6.6.6 from systemroot");
    EXPECT_EQ(filesIn(etc()), std::vector<Text>{"hosts"});
}

TEST_F(Faults, AReadOnlyRunFolderWithoutAProfileFolderRefusesCreatesAndImports) {
    // Made by the test's set-up outside Wine (an immutable folder holding a copy of the exe), since Wine
    // running as root does not enforce the read-only attribute.
    const Text given = HostsPaths::environmentValue("QUILLANE_READONLY_RUN");
    if (given.empty() || !fileExists(given + "\\Quillane.exe"))
        GTEST_SKIP() << "no read-only run folder was made for this run";
    systemHosts.write("");
    prepare();
    runFolder = given;
    exe = runFolder + "\\Quillane.exe";
    ASSERT_FALSE(CreateDirectoryA((runFolder + "\\probe").c_str(), nullptr))
        << "the run folder takes new folders";
    ASSERT_FALSE(fileExists(runFolder + "\\diy"));
    expectNoProfileFolderCanBeMade();
}

TEST_F(Faults, AFileNamedDiyInTheRunFolderRefusesCreatesAndImports) {
    systemHosts.write("");
    prepare();
    writeFileBytes(runFolder + "\\diy", "not a folder");
    expectNoProfileFolderCanBeMade();
    EXPECT_EQ(readFileBytes(runFolder + "\\diy"), "not a folder");
}

// Every profile that can be read can be saved, up to the longest path the ANSI calls take; a file named
// as a save's temporary file in other letter case is no profile, and a save of its profile leaves none.
TEST_F(Faults, ProfilesAtTheLongestPathsSaveAndATemporaryLookalikeIsNotListed) {
    systemHosts.write("");
    prepare();
    const Text diy = runFolder + "\\diy\\";
    std::vector<Text> names{"x"};
    for (std::size_t length : {252u, 259u})
        names.push_back(Text(length - diy.size(), 'L'));
    for (const Text& name : names)
        addProfile(name, "old " + std::to_string(name.size()));
    addProfile("x.~SAVING", "a killed save's leftover");
    launch();
    ASSERT_TRUE(waitForEntries(2 + names.size()));
    std::vector<Text> entries = listEntries(list);
    std::sort(entries.begin() + 2, entries.end());
    std::vector<Text> expected{shown::current, shown::preset};
    expected.insert(expected.end(), names.begin(), names.end());
    std::sort(expected.begin() + 2, expected.end());
    ASSERT_EQ(entries, expected);

    SendMessageA(manualEdit, BM_CLICK, 0, 0);
    const std::vector<Text> shown = listEntries(list);
    for (const Text& name : names) {
        SCOPED_TRACE("profile path of " + std::to_string(diy.size() + name.size()) + " characters");
        const int index = static_cast<int>(std::find(shown.begin(), shown.end(), name) - shown.begin());
        clickListEntry(list, index);
        ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == "old " + std::to_string(name.size()); }));
        setEditText(editor, "new " + std::to_string(name.size()));
        EXPECT_TRUE(clickAndWait(saveProfile)) << "a box came up";
        EXPECT_EQ(readFileBytes(diy + name), "new " + std::to_string(name.size()));
    }
    std::vector<Text> files = filesIn(runFolder + "\\diy");
    std::sort(files.begin(), files.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(files, names);
}

} // namespace
