#include "core/SystemHostsFile.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"

namespace SystemHostsFile {

Text load() {
    return FileIo::readText(HostsPaths::systemHostsReadPath());
}

FileIo::ReadResult load(Text& text) {
    return FileIo::readFileText(HostsPaths::systemHostsReadPath(), text);
}

SaveOutcome write(const Text& text) {
    const Text path = HostsPaths::systemHostsWritePath();
    // -1 (unreadable or missing) is not "none" either, so the clearing is attempted then too.
    if (FileIo::getAttributes(path) != FileIo::noAttributes)
        FileIo::setAttributes(path, FileIo::noAttributes);
    return FileIo::writeAll(path, text.data(), text.size()) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

void markSystem() {
    FileIo::setAttributes(HostsPaths::systemHostsWritePath(), FileIo::systemAttribute);
}

} // namespace SystemHostsFile
