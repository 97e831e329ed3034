#pragma once
#include "core/Text.h"

// Every path the program uses. Only the run directory is state; it is fixed once at start-up, before a
// second thread exists, and only read afterwards.
namespace HostsPaths {

// Determines the run directory from the executable's path and makes it the current directory.
void fixRunDirectory();

// The run directory for an executable at `modulePath`: everything before its last backslash (ANSI-aware),
// or the empty text when it has none.
Text runDirectoryOf(const Text& modulePath);

// Replaces the run directory; for tests that work in a folder of their own.
void setRunDirectory(const Text& directory);

Text runDirectory();
Text systemHostsReadPath();
Text systemHostsWritePath();
Text profileFolder();
Text profilePattern();
Text profileFile(const Text& name);

// The value of an environment variable, its name matched whatever the letter case; empty when unset.
Text environmentValue(const Text& name);

} // namespace HostsPaths
