#pragma once
#include "core/FileIo.h"
#include "core/Text.h"

enum class SaveOutcome { Saved, Failed };

// The system hosts file: read once at start-up, written when the user saves to the system.
namespace SystemHostsFile {

// The text of the system hosts file; empty when it cannot be read.
Text load();
// The same, telling a missing file (an empty hosts, as designed) from one that cannot be read.
FileIo::ReadResult load(Text& text);

// A save is two steps with the outcome shown between them: write, then markSystem.
// Clears the file's attributes when it has any, and writes `text`.
SaveOutcome write(const Text& text);
// Leaves the file with the System attribute alone; a failure is not reported.
void markSystem();

} // namespace SystemHostsFile
