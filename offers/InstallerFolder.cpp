#include "offers/InstallerFolder.h"

#include "core/Handles.h"
#include "core/WidePath.h"

#include <windows.h>
// windows.h first: these rely on its types.
#include <objbase.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <string>

const char* const installerFolderAccess = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

namespace {
// Random, not only unique: any user may create folders in that Temp (without seeing what is there), and
// a name known in advance could be taken first, which would make every run fail.
Text uniqueName() {
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid))) return Text();
    char hex[33] = {};
    std::snprintf(hex, sizeof hex, "%08X%04X%04X", static_cast<unsigned>(guid.Data1),
                  static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3));
    for (int i = 0; i < 8; ++i)
        std::snprintf(hex + 16 + 2 * i, 3, "%02X", static_cast<unsigned>(guid.Data4[i]));
    // The process id first, so that what a run leaves behind can be told by whose it was.
    return "Quillane-" + std::to_string(GetCurrentProcessId()) + "-" + hex;
}

std::atomic<InstallerFolderSeam::NameMaker> nameMaker{nullptr};

Text systemTempFolder() {
    char windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryA(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return Text();
    Text folder(windows, length);
    if (folder.back() != '\\') folder += '\\';
    return folder + "Temp";
}

// Everything inside goes first. A link or junction is removed as itself: what it points to stays.
void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry{};
    UniqueFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (search) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            const DWORD attributes = entry.dwFileAttributes;
            const bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
            // Nothing read-only can be deleted; an installer may leave such a file.
            if (!link && (attributes & FILE_ATTRIBUTE_READONLY))
                SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(path.c_str());
            else if (link)
                RemoveDirectoryW(path.c_str());
            else
                removeTree(path);
        } while (FindNextFileW(search.get(), &entry));
    }
    search.close();
    RemoveDirectoryW(folder.c_str());
}
} // namespace

InstallerFolder::InstallerFolder() {
    InstallerFolderSeam::NameMaker maker = nameMaker.load();
    const Text parent = systemTempFolder();
    const Text name = maker ? maker() : uniqueName();
    if (!parent.empty() && !name.empty()) make(parent, name);
}

InstallerFolder::InstallerFolder(const Text& parent, const Text& name) {
    make(parent, name);
}

void InstallerFolder::make(const Text& parent, const Text& name) {
    path_ = parent + "\\" + name;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(installerFolderAccess, SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // Fails when the name exists, whoever made it: only a folder made here carries this access list.
    made_ = CreateDirectoryA(path_.c_str(), &attributes) != FALSE;
    LocalFree(descriptor);
}

InstallerFolder::~InstallerFolder() {
    if (made_) removeTree(wideFromAnsi(path_));
}

void InstallerFolderSeam::setNameMaker(NameMaker maker) {
    nameMaker.store(maker);
}
