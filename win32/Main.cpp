#include "core/CommandLine.h"
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "core/ProfileStore.h"
#include "core/SystemLibraries.h"
#include "core/WidePath.h"
#include "core/Worker.h"
#include "editor/CommandLineRun.h"
#include "editor/EditorCommands.h"
#include "editor/EditorController.h"
#include "offers/PartnerOffers.h"
#include "win32/Dialogs.h"
#include "win32/MainWindow.h"

#include <windows.h>

#include <string>

namespace {
// Plain http from 127.0.0.1 for the lists: only the tests' build, whose tests serve them there.
#ifdef QUILLANE_LISTS_OVER_LOOPBACK_HTTP
constexpr bool listsOverLoopbackHttp = true;
#else
constexpr bool listsOverLoopbackHttp = false;
#endif

// Until WM_QUIT; its value is the exit code.
UINT runMessageLoop(MainWindow& window) {
    MSG message{};
    // Unicode messages, so that a character typed into the editor arrives whole, whether the ANSI code
    // page has it or not; the ANSI windows get theirs converted.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.preTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<UINT>(message.wParam);
}

// One line for whoever started the program from a command line: to the output handle it was given (a
// pipe or a file, as a scheduler or a remote shell passes), or else to its parent's console. A program
// of the GUI subsystem has neither by itself.
void tellStarter(const Text& line) {
    const Text withBreak = line + "\r\n";
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD outputType =
        output && output != INVALID_HANDLE_VALUE ? GetFileType(output) : FILE_TYPE_UNKNOWN;
    if (outputType == FILE_TYPE_DISK || outputType == FILE_TYPE_PIPE) {
        DWORD written = 0;
        WriteFile(output, withBreak.data(), static_cast<DWORD>(withBreak.size()), &written, nullptr);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                           nullptr));
    if (!console) return;
    // The console shows characters, whatever its own code page.
    const std::wstring characters = wideFromAnsi(withBreak);
    DWORD written = 0;
    WriteConsoleW(console.get(), characters.data(), static_cast<DWORD>(characters.size()), &written, nullptr);
}
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // A corrupted heap ends the process instead of letting it run on. Where the system cannot, there is
    // nothing better to do than go on.
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    if (!protectDllSearch()) { // before anything can load a library
        showMessageBox("系统缺少更新KB2533623，请安装后再运行本程序。", MessageButtons::Ok, Text());
        return -1;
    }
    // With arguments, the program runs them without a window; without any, it is the window alone.
    const std::vector<WideText> arguments = commandLineArguments(GetCommandLineW());
    if (!arguments.empty()) {
        HostsPaths::fixRunDirectory();
        ListDownload::Limits limits;
        limits.allowLoopbackHttp = listsOverLoopbackHttp;
        const CommandLineRun::Outcome outcome = CommandLineRun::run(
            arguments, [] { flushDnsCache(); }, limits);
        tellStarter(outcome.line);
        ExitProcess(static_cast<UINT>(outcome.exitCode));
    }
    // These take no system resource until the window is created. They are never destroyed: ExitProcess
    // below stops the workers that may still use them.
    ListDownload::Limits listLimits;
    listLimits.allowLoopbackHttp = listsOverLoopbackHttp;
    MainWindow window(instance, listLimits);
    PartnerOffers offers(window, builtOfferSettings());
    PartnerOfferHooks& hooks = offers;
    EditorController controller(window);
    EditorCommands commands(
        window, controller, [] { flushDnsCache(); }, listsOverLoopbackHttp);
    window.connect(controller, commands,
                   OfferActions{[&offers] { offers.offerFromMenu(makerToolOffer()); },
                                [&offers] { offers.offerFromMenu(videoPlayerOffer()); }},
                   WindowLifecycle{[&hooks, &window] { hooks.closing(window); }, [] { PostQuitMessage(0); }});

    UINT exitCode = 0;
    {
        HostsPaths::fixRunDirectory();
        if (!window.createHidden()) {
            window.showMessage("无法创建主窗口", MessageButtons::Ok);
            return -1;
        }

        // The window-created sequence, in this order, before the window is ever visible.
        window.acceptDrops(dropRouteFor(processIntegrityLevel()));
        hooks.showInstalledState(window);
        startWorker([sender = window.listEntrySender()] { sender.deliver(ProfileStore::list()); });

        // The window is up before the system text is read: a large one then goes in between messages. The
        // first paint comes from the message loop, after the text has been set, so a small text never
        // shows an empty editor first.
        window.show();
        controller.start();
        controller.reportStartUpRead();
        exitCode = runMessageLoop(window);
    }
    ExitProcess(exitCode);
}
