#include "core/SystemHostsFile.h"

#include "core/FileIo.h"
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/support/OnePiece.h"
#include "tests/support/SystemFolders.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestTexts.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

class SystemHostsFileTest : public ::testing::Test {
  protected:
    Text hosts() const { return windows.hosts(); }

    ThrowAwayWindows windows;
};

TEST_F(SystemHostsFileTest, LoadKeepsEveryByteAndTheTextEndsAtTheFirstZeroByte) {
    const FileIo::TextRead missing = SystemHostsFile::load();
    EXPECT_EQ(missing.result, FileIo::ReadResult::Missing);
    EXPECT_EQ(missing.source.size(), 0u);
    const Text bytes("127.0.0.1 a\r\n\0tail", 18);
    writeFileBytes(hosts(), bytes);
    const FileIo::TextRead read = SystemHostsFile::load();
    EXPECT_EQ(read.result, FileIo::ReadResult::Read);
    const TextSource& source = read.source;
    EXPECT_EQ(source.encoding, TextEncoding::Ansi);
    EXPECT_EQ(Text(source.data(), source.size()), bytes);
    EXPECT_EQ(source.decoded(), L"127.0.0.1 a\r\n");
}

// The whole save as a caller runs it: write, then (once the outcome is shown) mark System.
SaveOutcome save(const Text& text) {
    const SaveOutcome outcome = SystemHostsFile::write(OnePiece(text));
    SystemHostsFile::markSystem();
    return outcome;
}

TEST_F(SystemHostsFileTest, WriteClearsTheAttributesAndOnlyTheMarkMakesTheFileSystem) {
    writeFileBytes(hosts(), "old");
    SetFileAttributesA(hosts().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const Text text = "# \xB5\xB1\xC7\xB0\r\n127.0.0.1 x"; // GBK and CR LF, no final line break
    EXPECT_EQ(SystemHostsFile::write(OnePiece(text)), SaveOutcome::Saved);
    EXPECT_EQ(FileIo::getAttributes(hosts()) & 0x07, 0); // not yet System between the steps
    EXPECT_EQ(readFileBytes(hosts()), text);
    SystemHostsFile::markSystem();
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), 4);
}

TEST_F(SystemHostsFileTest, AFailedWriteIsReportedAndTheFileStillMarked) {
    writeFileBytes(hosts(), "old");
    UniqueHandle holder(CreateFileA(hosts().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    EXPECT_EQ(save("new"), SaveOutcome::Failed);
    holder.close();
    EXPECT_EQ(readFileBytes(hosts()), "old");
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), 4);
}

TEST_F(SystemHostsFileTest, SaveCreatesAMissingFileAndEmptiesWithAnEmptyText) {
    EXPECT_EQ(save("a"), SaveOutcome::Saved);
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), 4);
    EXPECT_EQ(save(""), SaveOutcome::Saved);
    EXPECT_TRUE(fileExists(hosts()));
    EXPECT_EQ(readFileBytes(hosts()), "");
    EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), 4);
}

TEST_F(SystemHostsFileTest, LoadAndSaveFollowTheirOwnVariables) {
    TempFolder other{"root"};
    writeFileBytes(hosts(), "written side");
    SetEnvironmentVariableA("systemroot", other.path().c_str());
    EXPECT_EQ(SystemHostsFile::load().result, FileIo::ReadResult::Missing); // nothing under the other root
    EXPECT_EQ(save("saved"), SaveOutcome::Saved);
    EXPECT_EQ(readFileBytes(hosts()), "saved");
}

} // namespace
