#include "offers/HeldInstaller.h"

#include "core/Handles.h"
#include "tests/offers/OfferRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

namespace {

// Between its check and its start, the held installer is the file that runs: whatever else tries to take
// its place, remove it or write into it is refused.
TEST_F(OfferRun, HeldFromCheckToRunTheInstallerCannotBeSwapped) {
    const Text path = runFolderInstallerPath(videoPlayerOffer());
    const Text checked = readFileBytes(fixturePath("signed.exe"));
    writeFileBytes(path, checked);
    const Text decoy = runFolder_ + "\\decoy.exe";
    writeFileBytes(decoy, readFileBytes(fixturePath("unsigned.exe")));

    HeldInstaller installer(path);
    ASSERT_TRUE(installer.held());
    ASSERT_TRUE(installer.signedByOneOf(parseThumbprints(pinnedThumbprintHex())));

    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(MoveFileA(path.c_str(), (runFolder_ + "\\moved.exe").c_str()));
    EXPECT_FALSE(MoveFileExA(decoy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(ReplaceFileA(path.c_str(), decoy.c_str(), nullptr, 0, nullptr, nullptr));
    UniqueHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(writer);
    UniqueHandle remover(CreateFileA(path.c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(remover);

    UniqueHandle process = installer.start(expectedCommandLine(path), runFolder_);
    ASSERT_TRUE(process) << "the run did not start";
    EXPECT_EQ(WaitForSingleObject(process.get(), 180000), WAIT_OBJECT_0);
    std::optional<InstallerRecord> record = installerRecord(recordPath());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->commandLine, expectedCommandLine(path));
    EXPECT_EQ(record->currentFolder, runFolder_);
    EXPECT_EQ(readFileBytes(path), checked);
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "let go once the process has started";
}

TEST_F(OfferRun, AnInstallerWithASecondNameOrReachedThroughAnotherNameIsNotHeld) {
    const Text path = runFolderInstallerPath(makerToolOffer());
    writeFileBytes(path, readFileBytes(fixturePath("signed.exe")));
    EXPECT_TRUE(HeldInstaller(path).held());

    char shortPath[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    if (Text(shortPath) != path) {
        EXPECT_FALSE(HeldInstaller(shortPath).held()) << shortPath;
    }

    ASSERT_TRUE(CreateHardLinkA((runFolder_ + "\\second-name.exe").c_str(), path.c_str(), nullptr));
    EXPECT_FALSE(HeldInstaller(path).held());

    const Text folder = runFolderInstallerPath(videoPlayerOffer());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_FALSE(HeldInstaller(folder).held());
    EXPECT_FALSE(HeldInstaller(runFolder_ + "\\missing.exe").held());
}

TEST(SameFilePath, ComparesNamesAsWindowsDoes) {
    struct Case {
        const wchar_t* finalPath;
        const wchar_t* givenPath;
        bool same;
    };
    const Case cases[] = {
        {L"\\\\?\\C:\\Run\\setup.exe", L"C:\\Run\\setup.exe", true},
        {L"\\\\?\\C:\\Run\\setup.exe", L"c:\\RUN\\SETUP.EXE", true},
        {L"\\\\?\\UNC\\server\\share\\setup.exe", L"\\\\server\\share\\setup.exe", true},
        {L"\\\\?\\unc\\server\\share\\setup.exe", L"\\\\SERVER\\share\\setup.exe", true},
        {L"\\\\?\\C:\\Run\\setup.exe", L"\\\\?\\C:\\Run\\setup.exe", true},
        {L"\\\\?\\C:\\Elsewhere\\setup.exe", L"C:\\Run\\setup.exe", false}, // a link in between
        {L"\\\\?\\C:\\Run\\setup.exe", L"C:\\Run\\SETUP~1.EXE", false},
        {L"\\\\?\\C:\\Run\\setup.exe", L"C:\\Run\\setup.exe.", false},
        {L"\\\\?\\D:\\Run\\setup.exe", L"C:\\Run\\setup.exe", false},
        {L"\\\\?\\UNC\\server\\share\\setup.exe", L"C:\\server\\share\\setup.exe", false},
        {L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.finalPath)) + " / " +
                     testing::PrintToString(std::wstring(c.givenPath)));
        EXPECT_EQ(sameFilePath(c.finalPath, c.givenPath), c.same);
    }
}

TEST(Sha256, OfKnownBytes) {
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(sha256Of(abc, sizeof abc),
              parseSha256("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256Of(abc, 0),
              parseSha256("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

} // namespace
