#pragma once
#include "core/FileIo.h"
#include "core/Text.h"

#include <span>
#include <string_view>

enum class SaveOutcome { Saved, Failed };

// The system hosts file: read once at start-up, written when the user saves to the system.
namespace SystemHostsFile {

// The bytes of the system hosts file and their encoding, read at its read path; a missing file is an
// empty hosts, as designed.
FileIo::TextRead load();

// A save is two steps with the outcome shown between them: write, then markSystem.
// Clears the file's attributes when it has any, and writes the pieces one after another.
SaveOutcome write(std::span<const std::string_view> pieces);
// Leaves the file with the System attribute alone; a failure is not reported.
void markSystem();

} // namespace SystemHostsFile
