#include "core/ProfileStore.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"

#include <windows.h>

#include <array>
#include <cctype>
#include <string>

namespace ProfileStore {
namespace {

bool isDeviceName(const Text& name) {
    // The device is named by the part before the first dot, trailing spaces ignored, any letter case.
    Text base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::array<const char*, 4> fixed = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : fixed)
        if (base == device) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

bool isPlainName(const Text& name) {
    if (name.empty()) return false;
    // Judge the name as the file system will see it: converted from the ANSI code page. A GBK trail byte
    // 0x5C is then part of its character, and a byte sequence that is no text in that code page is
    // refused rather than left to the system's replacement rules.
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(),
                                           static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                            wide.data(), length) != length)
        return false;
    bool onlyDotsAndSpaces = true;
    for (const wchar_t c : wide) {
        if (c == L'\\' || c == L'/' || c == L':') return false;
        if (c != L'.' && c != L' ') onlyDotsAndSpaces = false;
    }
    // A writer's temporary file is no profile: writing profile "x" passes through "x.~saving".
    return !onlyDotsAndSpaces && !isDeviceName(name) && !FileIo::isWriteTemporaryName(name);
}

std::vector<Text> list() {
    std::vector<Text> names;
    // A temporary file left by a save that was killed is not a profile.
    FileIo::listFiles(HostsPaths::profilePattern(), [&names](const Text& name) {
        if (!FileIo::isWriteTemporaryName(name)) names.push_back(name);
    });
    return names;
}

CreateOutcome create(const Text& name) {
    if (!isPlainName(name)) return CreateOutcome::Failed;
    FileIo::createDirectory(HostsPaths::profileFolder()); // normally exists already
    if (FileIo::createNewFile(HostsPaths::profileFile(name), FileIo::Links::Refused))
        return CreateOutcome::Created;
    // A name is taken only in a folder of our own: through a link it would be some other folder's file.
    return FileIo::isPlainFolder(HostsPaths::profileFolder()) &&
                   FileIo::getAttributes(HostsPaths::profileFile(name)) >= 0
               ? CreateOutcome::AlreadyExists
               : CreateOutcome::Failed;
}

bool exists(const Text& name) {
    return isPlainName(name) && FileIo::getAttributes(HostsPaths::profileFile(name)) >= 0;
}

CreateOutcome createWith(const Text& name, const Bytes& bytes) {
    if (!isPlainName(name)) return CreateOutcome::Failed;
    FileIo::createDirectory(HostsPaths::profileFolder()); // normally exists already
    if (exists(name)) return CreateOutcome::AlreadyExists;
    return FileIo::writeAll(HostsPaths::profileFile(name), bytes, FileIo::Links::Refused)
               ? CreateOutcome::Created
               : CreateOutcome::Failed;
}

FileIo::TextRead read(const Text& name) {
    if (isPlainName(name)) return FileIo::readText(HostsPaths::profileFile(name));
    return {FileIo::ReadResult::Missing, TextSource::detected(Bytes())};
}

bool write(const Text& name, std::span<const std::string_view> pieces) {
    if (!isPlainName(name)) return false;
    return FileIo::writeAll(HostsPaths::profileFile(name), pieces, FileIo::Links::Refused);
}

bool remove(const Text& name) {
    if (!isPlainName(name)) return false;
    return FileIo::deleteFile(HostsPaths::profileFile(name), FileIo::Links::Refused);
}

ImportOutcome importCopy(const Text& sourcePath, const Text& name) {
    if (!isPlainName(name)) return ImportOutcome::FolderCreationFailed;
    const Text target = HostsPaths::profileFile(name);
    // Through a temporary file, as the saves: a copy that fails midway leaves the old profile whole.
    if (FileIo::replaceByCopy(sourcePath, target, FileIo::Links::Refused)) return ImportOutcome::Copied;
    if (!FileIo::createDirectory(HostsPaths::profileFolder())) return ImportOutcome::FolderCreationFailed;
    return FileIo::replaceByCopy(sourcePath, target, FileIo::Links::Refused)
               ? ImportOutcome::Copied
               : ImportOutcome::CopyFailedAfterCreatingFolder;
}

} // namespace ProfileStore
