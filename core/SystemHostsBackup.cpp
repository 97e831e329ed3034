#include "core/SystemHostsBackup.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"

#include <algorithm>

namespace SystemHostsBackup {

KeepOutcome keepReplacedBytes(const Text& text) {
    Bytes old;
    switch (FileIo::readFile(HostsPaths::systemHostsWritePath(), old)) {
    case FileIo::ReadResult::Missing:
        return KeepOutcome::NotNeeded;
    case FileIo::ReadResult::Unreadable:
        return KeepOutcome::Failed;
    case FileIo::ReadResult::Read:
        break;
    }
    // The whole file, bytes after a zero byte included: those are lost by the save too.
    if (old.size() == text.size() && std::equal(old.begin(), old.end(), text.begin()))
        return KeepOutcome::NotNeeded;

    const Text profile = HostsPaths::profileFile(profileName);
    FileIo::createDirectory(HostsPaths::profileFolder()); // normally exists already
    const bool existed = FileIo::getAttributes(profile) >= 0;
    if (!FileIo::writeAll(profile, old)) return KeepOutcome::Failed;
    return existed ? KeepOutcome::Replaced : KeepOutcome::Created;
}

} // namespace SystemHostsBackup
