#include "tests/support/SystemFolders.h"

#include "core/HostsPaths.h"

#include <windows.h>

EnvironmentGuard::EnvironmentGuard(const char* name, const char* value) : name_(name) {
    char buffer[32768];
    const DWORD got = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    had_ = got > 0 && got < sizeof buffer;
    if (had_) old_ = buffer;
    SetEnvironmentVariableA(name, value);
}

EnvironmentGuard::~EnvironmentGuard() {
    SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr);
}

RunDirectoryGuard::RunDirectoryGuard(const Text& directory) : old_(HostsPaths::runDirectory()) {
    HostsPaths::setRunDirectory(directory);
}

RunDirectoryGuard::~RunDirectoryGuard() {
    HostsPaths::setRunDirectory(old_);
}

// The folder is made before the guards take its path: members start in their order.
ThrowAwayWindows::ThrowAwayWindows()
    : windir_("windir", folder_.path().c_str()), systemRoot_("systemroot", folder_.path().c_str()) {
    Text etc = path();
    for (const char* part : {"\\system32", "\\drivers", "\\etc"})
        CreateDirectoryA((etc += part).c_str(), nullptr);
}
