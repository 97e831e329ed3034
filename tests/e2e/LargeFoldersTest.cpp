// A very large import and a very large profile folder, while the window answers.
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

// Fifty megabytes: copied whole into the profile folder, and shown whole in the editor. The edit control
// takes minutes to wrap a text this size under Wine, so the waits are long.
TEST_F(Faults, AFiftyMegabyteFileImportsWhole) {
    systemHosts.write("start");
    prepare();
    const Text big = folder / "big.txt";
    const Text bigText = hostsLines("192.168.%d.1 big-%08d.example.net\r\n", 50 * 1024 * 1024);
    writeFileBytes(big, bigText);
    launch();

    const std::optional<Box> imported = importIntoProfiles(big, "big");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->text, shown::importDone);
    EXPECT_TRUE(readFileBytes(runFolder + "\\diy\\big") == bigText);

    const DWORD started = GetTickCount();
    ASSERT_TRUE(chooseMenuItem(main, 0, 1)); // 导入hosts
    HWND open = waitForOpenDialog(processId());
    ASSERT_TRUE(open);
    setEditText(openDialogFileNameBox(open), big);
    answer(open, IDOK);
    const std::optional<Box> question = answerNextBox(processId(), IDNO);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, shown::appendQuestion);
    EXPECT_TRUE(waitUntil([&] { return editorLength() == bigText.size(); }, 1200000)) << editorLength();
    figure("a 50 MB file shown in the editor %.0f s after the answer", (GetTickCount() - started) / 1000.0);
    EXPECT_TRUE(editTextOf(editor) == bigText);
    EXPECT_TRUE(noMessageBoxFor(processId(), 300));
}

TEST_F(Faults, TenThousandProfilesAreListedInFileSystemOrderWhileTheWindowAnswers) {
    systemHosts.write("");
    prepare();
    CreateDirectoryA((runFolder + "\\diy").c_str(), nullptr);
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        const Text path =
            runFolder + "\\diy\\p" + std::to_string(random() % 100000000) + "-" + std::to_string(i);
        ASSERT_TRUE(UniqueHandle(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)))
            << path;
    }
    std::vector<Text> expected{shown::current, shown::preset};
    for (const Text& name : filesIn(runFolder + "\\diy"))
        expected.push_back(name);
    ASSERT_EQ(expected.size(), 10002u);

    launch();
    int pingsDuringListing = 0;
    DWORD slowestPing = 0;
    while (listCount() < expected.size()) {
        const DWORD before = GetTickCount();
        DWORD_PTR result = 0;
        // A bound for a window that hangs, far above a slow answer; the figure below shows the slowest.
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &result))
            << "the window did not answer while " << listCount() << " entries were listed";
        slowestPing = std::max(slowestPing, GetTickCount() - before);
        ++pingsDuringListing;
        ASSERT_LT(pingsDuringListing, 100000) << "the listing stalls at " << listCount();
        Sleep(20);
    }
    figure("%d pings answered during the listing, the slowest in %lu ms", pingsDuringListing, slowestPing);
    EXPECT_EQ(listEntries(list), expected);
    program.reset();

    // Closing while the listing is still under way ends cleanly: the worker is busy appending.
    launch();
    ASSERT_TRUE(waitUntil([&] { return listCount() >= 100; }, 30000));
    const std::size_t listedAtClose = listCount();
    PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_LT(listedAtClose, expected.size()) << "the listing ended before the close";
    EXPECT_TRUE(answerNextBox(processId(), IDNO)); // the close-time offer
    EXPECT_EQ(program->waitForExit(20000), std::optional<DWORD>(0));
    figure("closed with %zu of %zu entries listed", listedAtClose, expected.size());
}

} // namespace
