// The least a program can do to show a hosts file in Quillane's editor: read the file, one WM_SETTEXT into
// an EDIT control of the same styles, font and size, then take keystrokes. The bench harness drives it
// with the messages below to give the floor of switching and saving as well.
//
// Usage: BenchFloor.exe <text file> <second file>
#include "bench/FloorMessages.h"

#include <windows.h>

#include <string>

namespace {

HWND editor = nullptr;
std::string firstText;  // kept in memory like the Current buffer
std::string secondPath; // read from disk on each switch like a profile

std::string readWhole(const std::string& path) {
    std::string data;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return data;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size)) {
        data.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr)) got = 0;
        data.resize(got);
    }
    CloseHandle(file);
    // Text ends at its first zero byte, as in Quillane.
    data.resize(strlen(data.c_str()));
    return data;
}

// One temporary file written, flushed and moved over the target: the file system's share of a save.
bool saveAtomically(const std::string& text) {
    char windir[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("windir", windir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    std::string target = std::string(windir) + "\\system32\\drivers\\etc\\hosts";
    std::string temporary = target + ".floor.tmp";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size() && FlushFileBuffers(file);
    CloseHandle(file);
    ok = ok &&
         MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileA(temporary.c_str());
    return ok;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // Black on white in both states, as Quillane's editor.
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case floor_messages::showSecond: {
        std::string text = readWhole(secondPath);
        SendMessageA(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return 0;
    }
    case floor_messages::showFirst:
        SendMessageA(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(firstText.c_str()));
        return 0;
    case floor_messages::save:
        MessageBoxA(nullptr, saveAtomically(firstText) ? "保存完成" : "保存失败", "信息：",
                    MB_OK | MB_TASKMODAL);
        return 0;
    case floor_messages::saveFromEditor: {
        // What any save of the user's edits must also do: ask the control for its text.
        std::string text(static_cast<size_t>(GetWindowTextLengthA(editor)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowTextA(editor, text.data(), static_cast<int>(text.size()))));
        MessageBoxA(nullptr, saveAtomically(text) ? "保存完成" : "保存失败", "信息：", MB_OK | MB_TASKMODAL);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc < 3) return 2;
    secondPath = __argv[2];

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "BenchFloor";
    RegisterClassA(&windowClass);

    const int width = 661, height = 484;
    HWND window = CreateWindowExA(
        0, "BenchFloor", "BenchFloor", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
        (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width,
        height, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    editor = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL |
                                 ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | ES_READONLY,
                             142, 9, 505, 415, window, nullptr, instance, nullptr);
    SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(editor, EM_LIMITTEXT, 0, 0);

    firstText = readWhole(__argv[1]);
    SendMessageA(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(firstText.c_str()));
    ShowWindow(window, SW_SHOW);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
