#include "core/SystemHostsFile.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"

namespace SystemHostsFile {

Text load() { return FileIo::readText(HostsPaths::systemHostsReadPath()); }

SaveOutcome save(const Text& text, const std::function<void(SaveOutcome)>& report) {
    // -1 (unreadable or missing) is not 0 either, so the clearing is attempted then too.
    if (FileIo::getAttributes(HostsPaths::systemHostsWritePath()) != 0)
        FileIo::setAttributes(HostsPaths::systemHostsWritePath(), 0);
    const SaveOutcome outcome = FileIo::writeAll(HostsPaths::systemHostsWritePath(), text.data(), text.size())
                                    ? SaveOutcome::Saved
                                    : SaveOutcome::Failed;
    if (report) report(outcome);
    // Marked only after the report step has returned; a failure here changes nothing of the outcome.
    FileIo::setAttributes(HostsPaths::systemHostsWritePath(), 4);
    return outcome;
}

} // namespace SystemHostsFile
