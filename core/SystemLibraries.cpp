#include "core/SystemLibraries.h"

#include <string>

namespace {
// Both are newer than Windows 7 as shipped: kernel32 has them only with KB2533623, so they are looked up
// here and the program still starts without them.
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);

HMODULE kernel32() {
    return GetModuleHandleA("kernel32.dll");
}
} // namespace

void protectDllSearch() {
    auto setDefaultDllDirectories =
        systemFunction<SetDefaultDllDirectoriesFn>(kernel32(), "SetDefaultDllDirectories");
    if (setDefaultDllDirectories && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    // Without it, at least the current folder leaves the search; the exe's own folder stays in it, which
    // is why nothing outside KnownDLLs is imported statically and everything else goes through
    // loadSystemLibrary.
    SetDllDirectoryA("");
}

HMODULE loadSystemLibrary(const char* name) {
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
    return loadSystemLibraryByPath(name);
}

HMODULE loadSystemLibraryByPath(const char* name) {
    char folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::string path(folder, length);
    path += '\\';
    path += name;
    // A full path: the DLL itself is not searched for. Its own dependencies are, the altered way: first in
    // the system folder it came from.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
