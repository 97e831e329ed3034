#include "core/SystemHostsBackup.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"

#include <algorithm>

namespace SystemHostsBackup {

namespace {

// Whether `bytes` are the pieces one after another, compared without joining them.
bool samePieces(const Bytes& bytes, std::span<const std::string_view> pieces) {
    std::size_t at = 0;
    for (const std::string_view piece : pieces) {
        if (piece.size() > bytes.size() - at || !std::equal(piece.begin(), piece.end(), bytes.begin() + at))
            return false;
        at += piece.size();
    }
    return at == bytes.size();
}

} // namespace

KeepOutcome keepReplacedBytes(std::span<const std::string_view> pieces) {
    // As they are, in whatever encoding: the profile is to give them back unchanged.
    const FileIo::BytesRead old = FileIo::readBytes(HostsPaths::systemHostsWritePath());
    switch (old.result) {
    case FileIo::ReadResult::Missing:
        return KeepOutcome::NotNeeded;
    case FileIo::ReadResult::Unreadable:
        return KeepOutcome::Failed;
    case FileIo::ReadResult::Read:
        break;
    }
    // The whole file, bytes after a zero byte included: those are lost by the save too.
    if (samePieces(old.bytes, pieces)) return KeepOutcome::NotNeeded;

    const Text profile = HostsPaths::profileFile(profileName);
    FileIo::createDirectory(HostsPaths::profileFolder()); // normally exists already
    const bool existed = FileIo::getAttributes(profile) >= 0;
    // The profile folder is the user's: a link there must not turn this elevated write elsewhere.
    if (!FileIo::writeAll(profile, old.bytes, FileIo::Links::Refused)) return KeepOutcome::Failed;
    return existed ? KeepOutcome::Replaced : KeepOutcome::Created;
}

} // namespace SystemHostsBackup
