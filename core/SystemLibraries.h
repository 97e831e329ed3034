#pragma once
#include <windows.h>

// An elevated program started from a folder its user can write to must take no DLL from that folder (nor
// from the current one): every library it loads after start-up comes from the system folder.

// Narrows the process's DLL search to the system folder, for the program's own loads and for those the
// system DLLs make on its behalf. Call first thing, before anything can load a library.
void protectDllSearch();

// Loads a system DLL from the system folder, by name ("urlmon.dll"), whatever else carries that name.
HMODULE loadSystemLibrary(const char* name);

// The same by the system folder's full path: what loadSystemLibrary falls back to where LoadLibraryEx
// does not know LOAD_LIBRARY_SEARCH_SYSTEM32 (Windows 7 without KB2533623).
HMODULE loadSystemLibraryByPath(const char* name);

// A function of a loaded library as its own declared type, e.g. decltype(&WinVerifyTrust); null when the
// library or the function is missing. The one place where GetProcAddress's FARPROC becomes a typed
// pointer: Function must carry the function's own calling convention (WINAPI).
template <typename Function> Function systemFunction(HMODULE module, const char* name) {
    FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
    return proc ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc)) : nullptr;
}
