#include "core/SystemHostsBackup.h"

#include "core/FileIo.h"
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "core/ProfileStore.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/FileState.h"
#include "tests/support/OnePiece.h"
#include "tests/support/ReparsePoint.h"
#include "tests/support/SystemFolders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string_view>
#include <vector>

namespace {

using SystemHostsBackup::KeepOutcome;

// The system hosts file in a throw-away Windows folder, and a run folder of its own.
class SystemHostsBackupTest : public ::testing::Test {
  protected:
    Text hosts() const { return windows_.hosts(); }
    Text backup() const { return run_ / "diy" + "\\" + SystemHostsBackup::profileName; }
    static KeepOutcome keep(const Text& text) { return SystemHostsBackup::keepReplacedBytes(OnePiece(text)); }

    ThrowAwayWindows windows_;
    TempFolder run_{"run"};
    RunDirectoryGuard runDirectory_{run_.path()};
};

TEST_F(SystemHostsBackupTest, NothingIsKeptWithoutAFileOrWhenTheBytesAreTheSame) {
    EXPECT_EQ(keep("127.0.0.1 a"), KeepOutcome::NotNeeded);
    writeFileBytes(hosts(), "127.0.0.1 a\r\n");
    EXPECT_EQ(keep("127.0.0.1 a\r\n"), KeepOutcome::NotNeeded);
    // A save's bytes come in pieces (kept, encoded, kept): only their whole counts.
    const std::string_view same[] = {"127.0", "", ".0.1 a\r\n"};
    EXPECT_EQ(SystemHostsBackup::keepReplacedBytes(same), KeepOutcome::NotNeeded);
    EXPECT_FALSE(fileExists(run_ / "diy"));
    for (const std::vector<std::string_view>& other : std::vector<std::vector<std::string_view>>{
             {"127.0", ".0.1 a"}, {"127.0", ".0.1 a\r\n", "x"}, {"127.0", "", ".0.1 b\r\n"}}) {
        EXPECT_NE(SystemHostsBackup::keepReplacedBytes(other), KeepOutcome::NotNeeded) << other.size();
        EXPECT_EQ(readFileBytes(backup()), "127.0.0.1 a\r\n");
    }
}

TEST_F(SystemHostsBackupTest, KeepsTheReplacedBytesAndReplacesThemAtEachSave) {
    ASSERT_TRUE(ProfileStore::isPlainName(SystemHostsBackup::profileName));
    // The user's own file, marked System by an earlier save; a zero byte hides its tail from the editor.
    const Text own = Text("127.0.0.1 own\r\n\0tail", 20);
    writeFileBytes(hosts(), own);
    ASSERT_TRUE(SetFileAttributesA(hosts().c_str(), FILE_ATTRIBUTE_SYSTEM));

    EXPECT_EQ(keep("0.0.0.0 preset"), KeepOutcome::Created) << "the folder is made when missing";
    EXPECT_EQ(readFileBytes(backup()), own);
    EXPECT_EQ(ProfileStore::list(), std::vector<Text>{SystemHostsBackup::profileName});
    EXPECT_EQ(ProfileStore::read(SystemHostsBackup::profileName).source.decoded(), L"127.0.0.1 own\r\n");

    // The next save replaces the preset, which differs from the text only past its zero byte.
    ASSERT_TRUE(SetFileAttributesA(hosts().c_str(), FILE_ATTRIBUTE_NORMAL));
    writeFileBytes(hosts(), Text("0.0.0.0 preset\0", 15));
    EXPECT_EQ(keep("0.0.0.0 preset"), KeepOutcome::Replaced);
    EXPECT_EQ(readFileBytes(backup()), Text("0.0.0.0 preset\0", 15));
    EXPECT_EQ(readFileBytes(hosts()), Text("0.0.0.0 preset\0", 15)) << "the hosts file is not touched";

    // Bytes the editor refuses to read (UTF-32) are the user's all the same, and kept as they are.
    const Text utf32("\xFF\xFE\0\0a\0\0\0", 8);
    writeFileBytes(hosts(), utf32);
    EXPECT_EQ(keep("0.0.0.0 preset"), KeepOutcome::Replaced);
    EXPECT_EQ(readFileBytes(backup()), utf32);
}

TEST_F(SystemHostsBackupTest, AFailureLeavesThePreviousBackupWhole) {
    writeFileBytes(hosts(), "127.0.0.1 current");
    ASSERT_TRUE(CreateDirectoryA((run_ / "diy").c_str(), nullptr));
    writeFileBytes(backup(), "previous");

    {
        const FailingWrites diskFull;
        EXPECT_EQ(keep("new"), KeepOutcome::Failed);
    }
    EXPECT_EQ(readFileBytes(backup()), "previous");

    {
        UniqueHandle locked(
            CreateFileA(hosts().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(locked);
        EXPECT_EQ(keep("new"), KeepOutcome::Failed) << "the hosts file cannot be read";
    }
    EXPECT_EQ(readFileBytes(backup()), "previous");

    ASSERT_TRUE(SetFileAttributesA(backup().c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(keep("new"), KeepOutcome::Failed) << "a read-only profile is kept as it is";
    EXPECT_EQ(readFileBytes(backup()), "previous");

    HostsPaths::setRunDirectory(run_ / "missing");
    EXPECT_EQ(keep("new"), KeepOutcome::Failed) << "no folder can be made";
}

// The backup goes into the user's folder at every save to the system: a link there, a second name of a
// file outside or (through the seam) a reparse point in place of the backup or the folder, is refused and
// nothing is written through it. The save itself goes on, whatever this outcome.
TEST_F(SystemHostsBackupTest, ALinkInPlaceOfTheBackupOrItsFolderIsNotWrittenThrough) {
    writeFileBytes(hosts(), "127.0.0.1 current");
    ASSERT_TRUE(CreateDirectoryA((run_ / "diy").c_str(), nullptr));
    TempFolder outside("out");
    writeFileBytes(outside / "victim", "victim");
    const Snapshot untouched = snapshot(outside.path());

    ASSERT_TRUE(CreateHardLinkA(backup().c_str(), (outside / "victim").c_str(), nullptr));
    EXPECT_EQ(keep("new"), KeepOutcome::Failed);
    EXPECT_EQ(snapshot(outside.path()), untouched);
    ASSERT_TRUE(DeleteFileA(backup().c_str()));

    writeFileBytes(backup(), "previous");
    const Snapshot before = snapshot(run_.path());
    for (const Text& place : {run_ / "diy", backup()}) {
        const ReparsePointAt link(place);
        EXPECT_EQ(keep("new"), KeepOutcome::Failed) << place;
        EXPECT_GT(link.queries(), 0) << place;
        EXPECT_EQ(snapshot(run_.path()), before) << place;
    }
    EXPECT_EQ(keep("new"), KeepOutcome::Replaced);
    EXPECT_EQ(readFileBytes(backup()), "127.0.0.1 current");
}

} // namespace
