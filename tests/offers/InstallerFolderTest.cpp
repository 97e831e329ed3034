#include "offers/InstallerFolder.h"

#include "core/Handles.h"
#include "tests/offers/OfferRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: these rely on its types.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// The access list as read back from the file system: whether it is protected from the folder above, and
// each entry as type, flags, access and account.
struct AccessEntry {
    BYTE type;
    BYTE flags;
    ACCESS_MASK access;
    Text account; // "SY", "BA" or the SID's text
    bool operator==(const AccessEntry&) const = default;
};

void PrintTo(const AccessEntry& entry, std::ostream* out) {
    *out << entry.account << " type " << int(entry.type) << " flags " << int(entry.flags) << " access 0x"
         << std::hex << entry.access << std::dec;
}

Text accountOf(PSID sid) {
    const std::pair<WELL_KNOWN_SID_TYPE, const char*> known[] = {{WinLocalSystemSid, "SY"},
                                                                 {WinBuiltinAdministratorsSid, "BA"},
                                                                 {WinWorldSid, "WD"},
                                                                 {WinBuiltinUsersSid, "BU"},
                                                                 {WinAuthenticatedUserSid, "AU"}};
    for (auto [kind, name] : known)
        if (IsWellKnownSid(sid, kind)) return name;
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "unreadable";
    Text account = text;
    LocalFree(text);
    return account;
}

struct AccessList {
    bool read = false;
    bool protectedFromAbove = false;
    std::vector<AccessEntry> entries;
};

AccessList accessListIn(PSECURITY_DESCRIPTOR descriptor) {
    AccessList list;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!descriptor || !GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return list;
    list.read = true;
    list.protectedFromAbove = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* header = static_cast<ACE_HEADER*>(ace);
        AccessEntry entry{header->AceType, header->AceFlags, 0, "not an allowing entry"};
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            entry.access = allowed->Mask;
            entry.account = accountOf(&allowed->SidStart);
        }
        list.entries.push_back(entry);
    }
    return list;
}

// As the file system gives it back, through the open file.
AccessList accessListOf(const Text& path) {
    UniqueHandle file(CreateFileA(path.c_str(), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!file || GetSecurityInfo(file.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return AccessList();
    AccessList list = accessListIn(descriptor);
    LocalFree(descriptor);
    return list;
}

// Wine keeps no access list on a file (measured with Wine 8): it answers with one made from the Unix mode
// bits, for the owner, SYSTEM and, when others may read, Everyone; nothing is protected or inherited.
bool fileSystemKeepsAccessLists() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr;
}

Text processUser() {
    UniqueHandle token;
    HANDLE raw = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) token.reset(raw);
    alignas(TOKEN_USER) unsigned char buffer[256] = {};
    DWORD size = 0;
    if (!token || !GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return Text();
    return accountOf(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

TEST(InstallerFolder, IsNewUnderTheWindowsTempAndOnlySystemAndAdministratorsHaveAccessAlsoToWhatComesIn) {
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    const std::vector<AccessEntry> systemAndAdministrators{
        {ACCESS_ALLOWED_ACE_TYPE, inherited, FILE_ALL_ACCESS, "SY"},
        {ACCESS_ALLOWED_ACE_TYPE, inherited, FILE_ALL_ACCESS, "BA"}};
    PSECURITY_DESCRIPTOR given = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(installerFolderAccess, SDDL_REVISION_1,
                                                                     &given, nullptr));
    AccessList asGiven = accessListIn(given);
    LocalFree(given);
    EXPECT_TRUE(asGiven.protectedFromAbove);
    EXPECT_EQ(asGiven.entries, systemAndAdministrators);

    InstallerFolder folder;
    InstallerFolder other;
    ASSERT_TRUE(folder.made() && other.made());
    EXPECT_NE(folder.path(), other.path());
    const std::size_t split = folder.path().rfind('\\');
    EXPECT_STRCASEEQ(folder.path().substr(0, split).c_str(), systemTempFolder().c_str());
    AccessList list = accessListOf(folder.path());
    ASSERT_TRUE(list.read);
    // As the download arrives: a file made inside with no access list of its own.
    const Text installer = folder.path() + "\\setup.exe";
    writeFileBytes(installer, "MZ");
    AccessList inside = accessListOf(installer);
    ASSERT_TRUE(inside.read);

    if (fileSystemKeepsAccessLists()) {
        EXPECT_TRUE(list.protectedFromAbove);
        EXPECT_EQ(list.entries, systemAndAdministrators);
        ASSERT_EQ(inside.entries.size(), 2u) << testing::PrintToString(inside.entries);
        for (const AccessEntry& entry : inside.entries) {
            EXPECT_EQ(entry.type, ACCESS_ALLOWED_ACE_TYPE);
            EXPECT_EQ(entry.access, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
            EXPECT_TRUE(entry.flags & INHERITED_ACE);
        }
        EXPECT_EQ(inside.entries[0].account, "SY");
        EXPECT_EQ(inside.entries[1].account, "BA");
        return;
    }
    // What Wine can show: the list reached the folder, since beside SYSTEM only its owner may enter, where a
    // folder made there without it lets Everyone read.
    const Text owner = processUser();
    for (const AccessEntry& entry : list.entries)
        EXPECT_TRUE(entry.account == "SY" || entry.account == "BA" || entry.account == owner)
            << testing::PrintToString(entry);
    const Text plain = systemTempFolder() + "\\Quillane-offers-test-plain";
    removeTree(plain);
    ASSERT_TRUE(CreateDirectoryA(plain.c_str(), nullptr));
    AccessList plainList = accessListOf(plain);
    removeTree(plain);
    EXPECT_TRUE(std::any_of(plainList.entries.begin(), plainList.entries.end(),
                            [](const AccessEntry& entry) { return entry.account == "WD"; }))
        << "this file system shows nothing: " << testing::PrintToString(plainList.entries);
}

TEST(InstallerFolder, GoesWithEverythingInItWhenDone) {
    Text path;
    {
        InstallerFolder folder;
        ASSERT_TRUE(folder.made());
        path = folder.path();
        // What an installer may leave: files, a folder of its own, a read-only file in it.
        writeFileBytes(path + "\\setup.exe", "MZ");
        ASSERT_TRUE(CreateDirectoryA((path + "\\unpacked").c_str(), nullptr));
        writeFileBytes(path + "\\unpacked\\part.dll", "MZ");
        ASSERT_TRUE(SetFileAttributesA((path + "\\unpacked\\part.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_FALSE(fileExists(path));
}

TEST(InstallerFolder, ANameThatExistsIsRefusedAndLeftAsItWas) {
    TempFolder parent("taken");
    ASSERT_TRUE(CreateDirectoryA((parent / "folder").c_str(), nullptr));
    writeFileBytes(parent / "folder\\planted.dll", "MZ");
    writeFileBytes(parent / "file", "a file");
    for (const char* name : {"folder", "file"}) {
        SCOPED_TRACE(name);
        {
            InstallerFolder folder(parent.path(), name);
            EXPECT_FALSE(folder.made());
        }
        EXPECT_TRUE(fileExists(parent / name));
    }
    EXPECT_EQ(readFileBytes(parent / "folder\\planted.dll"), "MZ");
    EXPECT_EQ(readFileBytes(parent / "file"), "a file");
}

} // namespace
