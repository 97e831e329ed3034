#include "core/SystemLibraries.h"

SetDefaultDllDirectoriesFn findSetDefaultDllDirectories() {
    // Looked up, not imported: without the update the program must still start, to say what is missing.
    return systemFunction<SetDefaultDllDirectoriesFn>(GetModuleHandleA("kernel32.dll"),
                                                      "SetDefaultDllDirectories");
}

bool protectDllSearch(SetDefaultDllDirectoriesFn setDefaultDllDirectories) {
    // No lesser fallback: SetDllDirectory("") takes out only the current folder, and the exe's own stays
    // first for every load the system DLLs make later.
    return setDefaultDllDirectories && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE loadSystemLibrary(const char* name) {
    // The DLL's own dependencies are looked for in the system folder too.
    return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
