#include "core/ProfileStore.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"

#include <windows.h>

#include <array>
#include <cctype>

namespace ProfileStore {
namespace {

bool isDeviceName(const Text& name) {
    // The device is named by the part before the first dot, trailing spaces ignored, any letter case.
    Text base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const std::array<const char*, 4> fixed = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : fixed)
        if (base == device) return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

} // namespace

bool isPlainName(const Text& name) {
    if (name.empty()) return false;
    bool onlyDotsAndSpaces = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (IsDBCSLeadByte(byte) && i + 1 < name.size()) {
            ++i; // a double-byte character; its trail byte is no separator
            onlyDotsAndSpaces = false;
            continue;
        }
        if (byte == '\\' || byte == '/' || byte == ':') return false;
        if (byte != '.' && byte != ' ') onlyDotsAndSpaces = false;
    }
    return !onlyDotsAndSpaces && !isDeviceName(name);
}

void list(const std::function<void(const Text& name)>& receiver) {
    FileIo::listFiles(HostsPaths::profilePattern(), receiver);
}

CreateOutcome create(const Text& name) {
    if (!isPlainName(name)) return CreateOutcome::Failed;
    FileIo::createDirectory(HostsPaths::profileFolder()); // normally exists already
    if (FileIo::createNewFile(HostsPaths::profileFile(name))) return CreateOutcome::Created;
    return FileIo::getAttributes(HostsPaths::profileFile(name)) >= 0 ? CreateOutcome::AlreadyExists
                                                                    : CreateOutcome::Failed;
}

Text read(const Text& name) {
    if (!isPlainName(name)) return Text();
    return FileIo::readText(HostsPaths::profileFile(name));
}

void write(const Text& name, const Text& text) {
    if (!isPlainName(name)) return;
    FileIo::writeAll(HostsPaths::profileFile(name), FileIo::bytesFromText(text));
}

bool remove(const Text& name) {
    if (!isPlainName(name)) return false;
    return FileIo::deleteFile(HostsPaths::profileFile(name));
}

ImportOutcome importCopy(const Text& sourcePath, const Text& name) {
    if (!isPlainName(name)) return ImportOutcome::FolderCreationFailed;
    const Text target = HostsPaths::profileFile(name);
    if (FileIo::copyFile(sourcePath, target)) return ImportOutcome::Copied;
    if (!FileIo::createDirectory(HostsPaths::profileFolder())) return ImportOutcome::FolderCreationFailed;
    return FileIo::copyFile(sourcePath, target) ? ImportOutcome::Copied
                                                : ImportOutcome::CopyFailedAfterCreatingFolder;
}

} // namespace ProfileStore
