// A save killed at any moment leaves the old or the new content, and at most the one temporary file.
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

TEST_F(Faults, SaveKilledAtRandomMomentsLeavesTheOldOrTheNewContentWhole) {
    // Quillane reads the hosts file under %SystemRoot% and saves the one under %windir%. With the two
    // apart, the editor starts with the new text and the target holds the old one, with no second text
    // to load into the editor on every run (the edit control takes seconds per megabyte under Wine).
    constexpr std::size_t megabytes = 3;
    const Text oldText = hostsLines("127.0.0.%d old-host-%07d.example\r\n", megabytes << 20);
    const Text newText = hostsLines("10.20.%d.9 new-%07d.example.org\r\n", (megabytes << 20) + 4321);
    systemHosts.write(newText);
    prepare();
    const Text target = savedHostsPath();
    const Text temporary = FileIo::writeTemporaryPath(target);
    writeFileBytes(target, oldText);

    // Starts with the new text in the editor, ready to save.
    const auto startReady = [&] {
        launch();
        ASSERT_TRUE(waitUntil([&] { return editorLength() == newText.size(); }, 120000));
    };
    LARGE_INTEGER frequency{}, started{}, now{};
    QueryPerformanceFrequency(&frequency);
    const auto elapsedMs = [&] {
        QueryPerformanceCounter(&now);
        return double(now.QuadPart - started.QuadPart) * 1000.0 / double(frequency.QuadPart);
    };

    // One whole save first, to measure the window from the press to the box.
    startReady();
    ASSERT_FALSE(HasFailure());
    QueryPerformanceCounter(&started);
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    std::optional<Box> box = waitForMessageBox(processId(), 30000);
    const double saveWindowMs = elapsedMs();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->text, shown::saveDone);
    answer(box->window, IDOK);
    ASSERT_EQ(readFileBytes(target), newText);
    ASSERT_EQ(program->waitForExit(0), std::nullopt);
    program.reset();
    figure("save window (press to box): %.1f ms", saveWindowMs);

    // The leftovers of one kill stay for the next run, so later saves meet them as a user's would.
    constexpr int runs = 50;
    int before = 0, during = 0, after = 0;
    const DWORD killsStarted = GetTickCount();
    std::mt19937 random(20261215);
    for (int run = 0; run < runs; ++run) {
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (readFileBytes(target) != oldText) writeFileBytes(target, oldText);
        startReady();
        ASSERT_FALSE(HasFailure()) << "run " << run;
        // Moments spread evenly over the window (and a little past the box), each jittered within its slot.
        const double slot = saveWindowMs * 1.1 / runs;
        const double moment = slot * (run + std::uniform_real_distribution<double>(0, 1)(random));
        QueryPerformanceCounter(&started);
        PostMessageA(saveSystem, BM_CLICK, 0, 0);
        while (elapsedMs() < moment) {
        }
        ASSERT_TRUE(program->kill(9)) << "run " << run;
        program.reset();

        const Text content = readFileBytes(target);
        const bool temporaryLeft = fileExists(temporary);
        const std::vector<Text> left = filesIn(etc());
        EXPECT_LE(left.size(), 2u) << "run " << run << ": only the target and the one temporary file";
        for (const Text& name : left)
            EXPECT_TRUE(name == "hosts" || name == "hosts.~saving") << "run " << run << ": " << name;
        if (content == newText) {
            ++after;
            EXPECT_FALSE(temporaryLeft) << "run " << run;
        } else if (content == oldText) {
            ++(temporaryLeft ? during : before);
        } else {
            ADD_FAILURE() << "run " << run << " at " << moment << " ms: the target holds " << content.size()
                          << " bytes, neither the old nor the new content";
        }
    }
    figure("kills: %d before the replace (old, no temporary file), %d during (old, temporary file), "
           "%d after (new)",
           before, during, after);
    EXPECT_EQ(before + during + after, runs);
    figure("%d kills on %zu MB texts in %.0f s", runs, megabytes, (GetTickCount() - killsStarted) / 1000.0);

    // The next successful save completes over whatever the last kill left.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    writeFileBytes(target, oldText);
    if (!fileExists(temporary)) writeFileBytes(temporary, "leftover of a killed save");
    startReady();
    ASSERT_FALSE(HasFailure());
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    box = answerNextBox(processId(), IDOK, 30000);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    EXPECT_EQ(readFileBytes(target), newText);
    EXPECT_EQ(filesIn(etc()), std::vector<Text>{"hosts"});
    EXPECT_EQ(readFileBytes(SystemHostsGuard::path()), newText) << "the load path is never written";
}

} // namespace
