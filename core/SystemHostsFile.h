#pragma once
#include "core/Text.h"

#include <functional>

enum class SaveOutcome { Saved, Failed };

// The system hosts file: read once at start-up, written when the user saves to the system.
namespace SystemHostsFile {

// The text of the system hosts file; empty when it cannot be read.
Text load();

// Clears the file's attributes when it has any, writes `text`, hands the outcome to `report` and, once
// that has returned, marks the file System (on both outcomes).
SaveOutcome save(const Text& text, const std::function<void(SaveOutcome)>& report);

} // namespace SystemHostsFile
