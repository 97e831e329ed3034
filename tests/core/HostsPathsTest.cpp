/*
 * Checks the paths built from a run directory and from environment variables. runDirectoryOf is
 * tested alone on a table of module paths, and its result then serves as the expectation for
 * fixRunDirectory. The run directory is one state shared by the whole process, so a test that
 * compares paths under it sets it first.
 */
#include "core/HostsPaths.h"

#include "tests/support/SystemFolders.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

struct RunDirectoryCase {
    const char* modulePath;
    const char* expected;
};

class RunDirectoryOf : public ::testing::TestWithParam<RunDirectoryCase> {};

// With no backslash at all, as in x.exe, the result is empty; D:\x.exe gives D: without a closing
// backslash.
TEST_P(RunDirectoryOf, IsEverythingBeforeTheLastRealBackslash) {
    EXPECT_EQ(HostsPaths::runDirectoryOf(GetParam().modulePath), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunDirectoryOf,
    ::testing::Values(RunDirectoryCase{"D:\\Tools\\Hosts\\x.exe", "D:\\Tools\\Hosts"},
                      RunDirectoryCase{"D:\\x.exe", "D:"}, RunDirectoryCase{"x.exe", ""},
                      RunDirectoryCase{"C:\\Program Files\\My Tools\\q.exe", "C:\\Program Files\\My Tools"},
                      // 乗 is 81 5C in GBK: its trail byte is not a backslash.
                      RunDirectoryCase{"C:\\\x81\x5C\\q.exe", "C:\\\x81\x5C"},
                      RunDirectoryCase{"C:\\a\x81\x5C.exe", "C:"},
                      RunDirectoryCase{"\\\\server\\share\\q.exe", "\\\\server\\share"}));

TEST(HostsPaths, ProfilePathsJoinTheRunDirectoryAndTheNameUnchanged) {
    // One backslash is put after the run directory, so D: leads to D:\diy.
    HostsPaths::setRunDirectory("D:");
    EXPECT_EQ(HostsPaths::profileFolder(), "D:\\diy");
    EXPECT_EQ(HostsPaths::profilePattern(), "D:\\diy\\*");
    EXPECT_EQ(HostsPaths::profileFile(" a b "), "D:\\diy\\ a b ");
}

TEST(HostsPaths, SystemHostsPathsComeFromTwoVariablesMatchedWhateverTheirCase) {
    // The two values differ so that a mix-up shows: the read path is built on SystemRoot, the
    // write path on WinDir.
    EnvironmentGuard root("SystemRoot", "X:\\Root");
    EnvironmentGuard dir("WinDir", "Y:\\Dir");
    EXPECT_EQ(HostsPaths::environmentValue("systemroot"), "X:\\Root");
    EXPECT_EQ(HostsPaths::systemHostsReadPath(), "X:\\Root\\system32\\drivers\\etc\\HOSTS");
    EXPECT_EQ(HostsPaths::systemHostsWritePath(), "Y:\\Dir\\system32\\drivers\\etc\\hosts");
}

TEST(HostsPaths, AMissingVariableGivesTheRootRelativePath) {
    EnvironmentGuard dir("windir", nullptr);
    EXPECT_EQ(HostsPaths::environmentValue("windir"), "");
    EXPECT_EQ(HostsPaths::systemHostsWritePath(), "\\system32\\drivers\\etc\\hosts");
}

TEST(HostsPaths, FixRunDirectoryTakesTheExecutablesFolderAndMakesItCurrent) {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    HostsPaths::fixRunDirectory();
    const Text expected = HostsPaths::runDirectoryOf(module);
    EXPECT_EQ(HostsPaths::runDirectory(), expected);
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    // Windows paths ignore letter case, so the comparison does too.
    EXPECT_EQ(lstrcmpiA(current, expected.c_str()), 0) << current;
}

} // namespace
