#pragma once
#include <windows.h>

// An elevated program started from a folder its user can write to must take no DLL from that folder (nor
// from the current one): every library it loads after start-up comes from the system folder.

// kernel32's SetDefaultDllDirectories.
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
// The function as this system has it; null on Windows 7 without the update KB2533623.
SetDefaultDllDirectoriesFn findSetDefaultDllDirectories();

// Narrows the process's DLL search to the system folder, for the program's own loads and for those the
// system DLLs make on its behalf. Call first thing, before anything can load a library. False when the
// system cannot: then nothing narrower than the exe's folder first is to be had, and the program must not
// go on.
[[nodiscard]] bool
protectDllSearch(SetDefaultDllDirectoriesFn setDefaultDllDirectories = findSetDefaultDllDirectories());

// Loads a system DLL from the system folder, by name ("urlmon.dll"), whatever else carries that name.
HMODULE loadSystemLibrary(const char* name);

// A function of a loaded library as its own declared type, e.g. decltype(&WinVerifyTrust); null when the
// library or the function is missing. The one place where GetProcAddress's FARPROC becomes a typed
// pointer: Function must carry the function's own calling convention (WINAPI).
template <typename Function> Function systemFunction(HMODULE module, const char* name) {
    FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
    return proc ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc)) : nullptr;
}
