#include "core/SystemHostsFile.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"

namespace SystemHostsFile {

FileIo::TextRead load() {
    return FileIo::readText(HostsPaths::systemHostsReadPath());
}

SaveOutcome write(std::span<const std::string_view> pieces) {
    const Text path = HostsPaths::systemHostsWritePath();
    // -1 (unreadable or missing) is not "none" either, so the clearing is attempted then too.
    if (FileIo::getAttributes(path) != FileIo::noAttributes)
        FileIo::setAttributes(path, FileIo::noAttributes);
    return FileIo::writeAll(path, pieces) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

void markSystem() {
    FileIo::setAttributes(HostsPaths::systemHostsWritePath(), FileIo::systemAttribute);
}

} // namespace SystemHostsFile
