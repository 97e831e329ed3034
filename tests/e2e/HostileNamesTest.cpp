// Hostile names, through the window, for 新建 and 导入到自定hosts表.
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

// Types a table of file names into the running program, first for new profiles and then for
// imports, and checks after each one which message box or list entry follows. Both passes use the
// same table and the same profile folder, so the import pass meets the files the first pass made.
// Snapshots taken before the launch are compared at the end to show that nothing outside the
// profile folder changed.
TEST_F(Faults, HostileNamesAreRefusedOrStayInsideTheProfileFolder) {
    // Refused names are turned down by the notAllowed message; the 300-character name gets the
    // message of a failed creation or import instead.
    enum Expect { Refused, Accepted, TooLong };
    const Text longName(300, 'n');
    const std::vector<std::pair<Text, Expect>> names = {
        {"..\\x", Refused},     {"a\\b", Refused},       {"C:x", Refused},    {"x:stream", Refused},
        {"CON", Refused},       {"nul.txt", Refused},    {"COM1", Refused},   {longName, TooLong},
        {"\x81\x5C", Accepted}, {"x\x81\x5C", Accepted}, {" lead", Accepted}, {"trail ", Accepted},
    };
    systemHosts.write("");
    prepare();
    addProfile("seed", "seed");
    const Text source = folder / "source.txt";
    writeFileBytes(source, "9.9.9.9 imported");
    // Taken after the seed and source files are written, so that neither shows up as a difference
    // later.
    const Snapshot outside = snapshot(folder.path(), "\\run\\diy");
    const Snapshot windirBefore = snapshot(windir);
    launch();
    ASSERT_TRUE(waitForEntries(3));

    // Two built-in entries and the seed profile make three entries, but only the seed is a file.
    std::size_t entries = 3, files = 1;
    for (const auto& [name, expect] : names) {
        SCOPED_TRACE("new profile named [" + name + "]");
        newProfileNamed(name);
        ASSERT_FALSE(HasFailure());
        Box box;
        // Either outcome ends the wait, so a wrong one is reported by the checks below and not by
        // a timeout.
        ASSERT_TRUE(waitUntil([&] {
            // Other dialogs share the class #32770; the control 0xFFFF, a message box's text,
            // tells them apart.
            if (HWND b = findWindowOf(processId(), "#32770",
                                      [](HWND w) { return GetDlgItem(w, 0xFFFF) != nullptr; }))
                box = {b, windowTextOf(GetDlgItem(b, 0xFFFF)), windowTextOf(b)};
            return box.window || listCount() > entries;
        }));
        if (expect != Accepted) {
            ASSERT_TRUE(box.window);
            EXPECT_EQ(box.text, expect == Refused ? shown::notAllowed : shown::createFailed);
            answer(box.window, IDOK);
            // The old box must be gone, or the next name's search could find it again.
            ASSERT_TRUE(waitUntil([&] { return !IsWindow(box.window); }));
            EXPECT_EQ(listCount(), entries);
        } else {
            EXPECT_FALSE(box.window) << box.text;
            ASSERT_TRUE(waitForEntries(++entries));
            EXPECT_EQ(listEntries(list).back(), name);
            EXPECT_TRUE(fileExists(runFolder + "\\diy\\" + name));
            ++files;
        }
    }
    // Four of the twelve names are accepted, so 1 + 4 = 5 files.
    EXPECT_EQ(filesIn(runFolder + "\\diy").size(), files);

    for (const auto& [name, expect] : names) {
        SCOPED_TRACE("import named [" + name + "]");
        const std::optional<Box> box = importIntoProfiles(source, name);
        ASSERT_TRUE(box);
        if (expect == Refused) {
            EXPECT_EQ(box->text, shown::notAllowed);
        } else if (expect == TooLong) {
            EXPECT_EQ(box->text, shown::importFailed);
        } else {
            EXPECT_EQ(box->text, shown::importDone);
            // The file exists from the first pass, so its content, not its presence, proves the
            // import.
            EXPECT_EQ(readFileBytes(runFolder + "\\diy\\" + name), "9.9.9.9 imported");
        }
    }
    // Imports under accepted names replace files already there, so the count is still 5.
    EXPECT_EQ(filesIn(runFolder + "\\diy").size(), files);
    EXPECT_EQ(readFileBytes(runFolder + "\\diy\\seed"), "seed");
    EXPECT_EQ(snapshot(folder.path(), "\\run\\diy"), outside);
    EXPECT_EQ(snapshot(windir), windirBefore);
}

} // namespace
