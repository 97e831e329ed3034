#include "core/HostsPaths.h"

#include "core/AnsiText.h"

#include <windows.h>

namespace HostsPaths {
namespace {
Text& storedRunDirectory() {
    static Text directory;
    return directory;
}
} // namespace

Text runDirectoryOf(const Text& modulePath) {
    const std::size_t slash = findLastBackslash(modulePath);
    return slash == Text::npos ? Text() : modulePath.substr(0, slash);
}

void fixRunDirectory() {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    setRunDirectory(runDirectoryOf(Text(buffer, length < MAX_PATH ? length : MAX_PATH)));
    SetCurrentDirectoryA(runDirectory().c_str()); // result not looked at: paths are absolute anyway
}

void setRunDirectory(const Text& directory) {
    storedRunDirectory() = directory;
}

Text runDirectory() {
    return storedRunDirectory();
}

Text environmentValue(const Text& name) {
    // GetEnvironmentVariableA compares names without regard to letter case.
    DWORD size = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    while (size > 0) {
        Text value(size, '\0');
        const DWORD got = GetEnvironmentVariableA(name.c_str(), value.data(), size);
        if (got == 0) return Text();
        if (got < size) {
            value.resize(got);
            return value;
        }
        size = got; // the variable grew in between; try again with the new size
    }
    return Text();
}

Text systemHostsReadPath() {
    return environmentValue("systemroot") + "\\system32\\drivers\\etc\\HOSTS";
}
Text systemHostsWritePath() {
    return environmentValue("windir") + "\\system32\\drivers\\etc\\hosts";
}
Text profileFolder() {
    return runDirectory() + "\\diy";
}
Text profilePattern() {
    return runDirectory() + "\\diy\\*";
}
Text profileFile(const Text& name) {
    return runDirectory() + "\\diy\\" + name;
}

} // namespace HostsPaths
