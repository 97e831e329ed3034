// An offer run loads DLLs after start-up: none of them may come from the run folder.
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/offers/OfferRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <vector>

namespace {

// Wine's loader takes its own builtin copies of system DLLs whatever the exe's folder holds, unless told to
// prefer native ones for an exe: then it searches as Windows does for a DLL outside KnownDLLs, the exe's
// folder first. Set for one exe name while it lives (Windows never reads this key).
class PreferNativeDlls {
  public:
    PreferNativeDlls(const Text& exeName, const std::vector<Text>& dllNames)
        : key_("Software\\Wine\\AppDefaults\\" + exeName + "\\DllOverrides") {
        HKEY raw = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw,
                            nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot write " << key_;
            return;
        }
        UniqueRegKey key(raw);
        const char order[] = "native,builtin";
        for (const Text& dll : dllNames)
            RegSetValueExA(raw, dll.substr(0, dll.size() - 4).c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(order), sizeof order);
    }
    ~PreferNativeDlls() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }
    PreferNativeDlls(const PreferNativeDlls&) = delete;
    PreferNativeDlls& operator=(const PreferNativeDlls&) = delete;

  private:
    Text key_;
};

// The exit code of a command line run in folder, or -1 when it did not start or end within three minutes
// (a 32-bit Wine process in the VM takes seconds to start).
long runToEnd(Text commandLine, const Text& folder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return -1;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    if (WaitForSingleObject(processHandle.get(), 180000) != WAIT_OBJECT_0) {
        TerminateProcess(processHandle.get(), 99);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(processHandle.get(), &code);
    return static_cast<long>(code);
}

// The DLLs an offer loads after start-up (urlmon, wintrust) and those they and CryptoAPI load in turn.
const char* const plantedNames[] = {"urlmon.dll", "wintrust.dll", "crypt32.dll", "wininet.dll", "rsaenh.dll"};

TEST_F(OfferRun, NoDllIsTakenFromTheRunFolder) {
    Text testsFolder = HostsPaths::runDirectoryOf(fixturePath("x")); // .../offer-fixtures
    testsFolder = HostsPaths::runDirectoryOf(testsFolder);
    const Text probe = runFolder_ + "\\offers_dll_probe.exe";
    ASSERT_TRUE(CopyFileA((testsFolder + "\\offers_dll_probe.exe").c_str(), probe.c_str(), FALSE));
    Text names;
    for (const char* name : plantedNames) {
        ASSERT_TRUE(CopyFileA((testsFolder + "\\offer_planted_dll.dll").c_str(),
                              (runFolder_ + "\\" + name).c_str(), FALSE));
        names += Text(" ") + name;
    }
    auto markers = [this] {
        Text found;
        for (const char* name : plantedNames)
            if (fileExists(runFolder_ + "\\" + name + ".loaded")) found += Text(" ") + name;
        return found;
    };
    PreferNativeDlls preferNative("offers_dll_probe.exe", {std::begin(plantedNames), std::end(plantedNames)});

    // The plants are found by an ordinary search: without protection each would be taken.
    ASSERT_EQ(runToEnd("\"" + probe + "\" plain" + names, runFolder_), 0);
    ASSERT_EQ(markers(), names)
        << "this loader does not take DLLs from the exe's folder: the test shows nothing";
    for (const char* name : plantedNames)
        DeleteFileA((runFolder_ + "\\" + name + ".loaded").c_str());

    serveFixture(videoPlayerOffer(), "signed.exe");
    EXPECT_EQ(runToEnd("\"" + probe + "\" offer " + server_.base() + " " + pinnedThumbprintHex() + names,
                       runFolder_),
              0)
        << "the offer did not run through";
    expectRanInItsOwnFolder(recordPath(), videoPlayerOffer());
    EXPECT_EQ(markers(), Text()) << "loaded from the run folder";
}

} // namespace
