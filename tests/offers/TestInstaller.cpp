// Stands in for a partner installer: writes its command line and its current folder, a line each, to the
// file that QUILLANE_INSTALLER_RECORD names (the run's own folder is gone by the time a test looks), and
// ends.
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Long enough that a caller that does not wait would be seen going on without it.
    Sleep(500);
    char record[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableA("QUILLANE_INSTALLER_RECORD", record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    char currentFolder[MAX_PATH] = {};
    length = GetCurrentDirectoryA(MAX_PATH, currentFolder);
    if (length == 0 || length >= MAX_PATH) return 2;
    // Written under another name and then renamed: whoever sees the record sees all of it.
    char partial[MAX_PATH + 8] = {};
    lstrcpyA(partial, record);
    lstrcatA(partial, ".part");
    HANDLE file =
        CreateFileA(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    const char* lines[] = {GetCommandLineA(), "\n", currentFolder, "\n"};
    DWORD written = 0;
    for (const char* line : lines)
        WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    CloseHandle(file);
    return MoveFileExA(partial, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
}
