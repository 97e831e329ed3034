// The Windows Installer package as an administrator meets it: msiexec installs it per machine into
// Program Files with a Start menu shortcut and an entry in Programs and Features, Quillane runs from
// there, a later package replaces the installed one, and an uninstall takes the program away but leaves
// the profiles in diy\ where they were.
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/TempFolder.h"
#include "win32/ControlIds.h"
#include "Version.h"

#include <windows.h>
#include <msi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace driver;

Text& packageSetting() {
    static Text path;
    return path;
}
Text& newerPackageSetting() {
    static Text path;
    return path;
}

// The package's upgrade code (resources/Quillane.wxs): every version of Quillane shares it.
constexpr char upgradeCode[] = "{6DB4584F-3C0C-494E-931A-C4191301E74C}";

Text shellFolder(int csidl) {
    char path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? Text(path)
                                                                                          : Text();
}

// Where a 32-bit package puts its files, as a process of this test's bitness names the folder.
Text programFiles() {
    return shellFolder(sizeof(void*) == 8 ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES);
}

struct Product {
    Text code;
    Text version; // empty unless installed for the machine
};

// The installed products of the package's family, as Windows Installer knows them.
std::vector<Product> installedProducts() {
    std::vector<Product> products;
    char code[39] = {};
    for (DWORD i = 0; MsiEnumRelatedProductsA(upgradeCode, 0, i, code) == ERROR_SUCCESS; ++i) {
        char version[64] = {};
        DWORD size = sizeof version;
        MsiGetProductInfoExA(code, nullptr, MSIINSTALLCONTEXT_MACHINE, INSTALLPROPERTY_VERSIONSTRING, version,
                             &size);
        products.push_back({code, version});
    }
    return products;
}

// A value of the product's entry in Programs and Features, which lists both registry views.
Text uninstallEntryValue(const Text& productCode, const char* name) {
    const Text key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + productCode;
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) !=
            ERROR_SUCCESS)
            continue;
        const UniqueRegKey owner(opened);
        char value[256] = {};
        DWORD size = sizeof value - 1, type = 0;
        if (RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            return value;
    }
    return Text();
}

// The Start menu shortcut where one is. Windows puts a per-machine package's shortcuts into the common
// Start menu; Wine's installer puts them into the user's.
Text startMenuShortcut() {
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        const Text path = shellFolder(csidl) + "\\Quillane.lnk";
        if (fileExists(path)) return path;
    }
    return Text();
}

Text shortcutTarget(const Text& shortcut) {
    Text target;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return target;
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            const std::wstring wide(shortcut.begin(), shortcut.end()); // the path is ASCII
            char path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(wide.c_str(), STGM_READ)) &&
                SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0)))
                target = path;
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return target;
}

// Runs msiexec with `arguments` and a verbose log, and hands back its exit code; on a failure the end of
// the log goes into the test's output.
DWORD msiexec(const Text& arguments, const TempFolder& logs) {
    static int runs = 0;
    const Text log = logs / ("msiexec" + std::to_string(++runs) + ".log");
    Text commandLine = "msiexec.exe " + arguments + " /l*v \"" + log + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return GetLastError();
    const UniqueHandle process(info.hProcess), thread(info.hThread);
    const DWORD started = GetTickCount();
    // An installation takes seconds; the bound is for a hang on a busy machine.
    if (WaitForSingleObject(info.hProcess, 300000) != WAIT_OBJECT_0) {
        TerminateProcess(info.hProcess, 1);
        return WAIT_TIMEOUT;
    }
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    figure("msiexec %s: exit %lu in %lu ms", arguments.c_str(), static_cast<unsigned long>(code),
           static_cast<unsigned long>(GetTickCount() - started));
    if (code != 0) {
        const Text text = readFileBytes(log);
        std::fprintf(stderr, "msiexec log (end):\n%s\n",
                     text.substr(text.size() > 3000 ? text.size() - 3000 : 0).c_str());
    }
    return code;
}

void uninstallAll(const TempFolder& logs) {
    for (const Product& product : installedProducts())
        msiexec("/x " + product.code + " /qn", logs);
}

class Package : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(programFiles().empty()) << "no Program Files folder";
        // A run that failed half-way leaves its installation behind: start from none.
        uninstallAll(logs);
        removeTree(folder);
    }
    void TearDown() override {
        uninstallAll(logs);
        removeTree(folder);
    }

    TempFolder logs{"install"};
    const Text folder = programFiles() + "\\Quillane";
    const Text exe = folder + "\\Quillane.exe";
    const Text profile = folder + "\\diy\\mine";
};

TEST_F(Package, InstallsIntoProgramFilesRunsFromThereIsReplacedByALaterOneAndLeavesTheProfilesAtUninstall) {
    ASSERT_EQ(msiexec("/i \"" + packageSetting() + "\" /qn", logs), 0u);
    std::vector<Product> products = installedProducts();
    ASSERT_EQ(products.size(), 1u);
    const Text version = products[0].version;
    EXPECT_EQ(version, QUILLANE_VERSION_TEXT) << "installed for the machine at the project's version";
    EXPECT_TRUE(fileExists(exe));
    EXPECT_EQ(uninstallEntryValue(products[0].code, "DisplayName"), "Quillane");
    EXPECT_EQ(uninstallEntryValue(products[0].code, "DisplayVersion"), version);
    const Text shortcut = startMenuShortcut();
    ASSERT_FALSE(shortcut.empty()) << "no Start menu shortcut";
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, shortcutTarget(shortcut).c_str(), -1,
                             exe.c_str(), -1),
              CSTR_EQUAL)
        << shortcutTarget(shortcut);

    // The user's profile, in diy\ beside the installed exe, as an administrator keeps one there.
    const Text profileText = "10.1.1.1 build\r\n";
    CreateDirectoryA((folder + "\\diy").c_str(), nullptr);
    writeFileBytes(profile, profileText);

    ASSERT_EQ(msiexec("/i \"" + newerPackageSetting() + "\" /qn", logs), 0u);
    products = installedProducts();
    ASSERT_EQ(products.size(), 1u) << "the later package was installed beside the earlier one";
    EXPECT_NE(products[0].version, version);
    EXPECT_EQ(uninstallEntryValue(products[0].code, "DisplayVersion"), products[0].version);
    ASSERT_TRUE(fileExists(exe));
    EXPECT_EQ(readFileBytes(profile), profileText);

    {
        SystemHostsGuard systemHosts;
        systemHosts.write("127.0.0.1 localhost\r\n");
        const TempFolder windows("windir");
        const Text etc = windows.path() + "\\system32\\drivers\\etc";
        for (const char* part : {"\\system32", "\\system32\\drivers", "\\system32\\drivers\\etc"})
            CreateDirectoryA((windows.path() + part).c_str(), nullptr);
        const std::unique_ptr<Program> program = Program::start(exe, {{"windir", windows.path()}});
        ASSERT_TRUE(program);
        // Wine maps a new exe for the first time here: in the emulated 32-bit stage on a busy machine
        // that takes minutes, not seconds. The bound is for a program that never shows its window.
        HWND main = nullptr;
        waitUntil(
            [&] {
                main = findWindowOf(program->processId(), mainWindowClass);
                return main || program->waitForExit(0);
            },
            300000);
        ASSERT_TRUE(main) << "no main window; the program "
                          << (program->waitForExit(0)
                                  ? "ended with " + std::to_string(*program->waitForExit(0))
                                  : Text("still runs"));
        const HWND editor = findControl(main, ControlId::editor);
        const HWND list = findControl(main, ControlId::profileList);
        const HWND saveSystem = findControl(main, ControlId::saveSystemButton);
        ASSERT_TRUE(editor && list && saveSystem);
        EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == "127.0.0.1 localhost\r\n"; }));
        const std::vector<Text> entries{"当前", "广告屏蔽+谷歌加速", "mine"};
        ASSERT_TRUE(waitUntil([&] { return listEntries(list) == entries; })) << listEntries(list).size();

        clickListEntry(list, 2);
        ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == profileText; }));
        PostMessageA(saveSystem, BM_CLICK, 0, 0);
        const std::optional<Box> box = answerNextBox(program->processId(), IDOK);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, "保存完成");
        EXPECT_EQ(readFileBytes(etc + "\\hosts"), profileText);
        EXPECT_TRUE(program->kill(0));
    }

    ASSERT_EQ(msiexec("/x " + products[0].code + " /qn", logs), 0u);
    EXPECT_TRUE(installedProducts().empty());
    EXPECT_EQ(uninstallEntryValue(products[0].code, "DisplayName"), "");
    EXPECT_FALSE(fileExists(exe));
    EXPECT_EQ(startMenuShortcut(), "");
    EXPECT_EQ(readFileBytes(profile), profileText) << "the profiles go with the program";
}

} // namespace

// --package=PATH is the package to install first, --newer-package=PATH a later version of it; by
// default both are the packages the build made beside the test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const Text packages = HostsPaths::runDirectoryOf(module) + "\\install-packages";
    packageSetting() = packages + "\\Quillane.msi";
    newerPackageSetting() = packages + "\\Quillane-newer.msi";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--package=", 0) == 0) packageSetting() = argument.substr(10);
        if (argument.rfind("--newer-package=", 0) == 0) newerPackageSetting() = argument.substr(16);
    }
    return RUN_ALL_TESTS();
}
