#include "core/ComHandles.h"
#include "core/HostsPaths.h"
#include "core/SystemLibraries.h"
#include "core/Worker.h"
#include "editor/EditorCommands.h"
#include "editor/EditorController.h"
#include "offers/PartnerOffers.h"
#include "win32/MainWindow.h"

#include <windows.h>

namespace {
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
} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // A corrupted heap ends the process at once instead of running on elevated; the result is not looked
    // at, as the program runs all the same where it is refused.
    HeapSetInformation(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    protectDllSearch(); // before anything can load a library
    // These take no system resource until the window is created. They are never destroyed: ExitProcess
    // below stops the workers that may still use them (the listing appends through the window).
    MainWindow window(instance);
    PartnerOffers offers(window, builtOfferSettings());
    PartnerOfferHooks& hooks = offers;
    EditorController controller(window);
    EditorCommands commands(window, controller);
    window.connect(controller, commands,
                   OfferActions{[&offers] { offers.offerFromMenu(makerToolOffer()); },
                                [&offers] { offers.offerFromMenu(videoPlayerOffer()); }},
                   WindowLifecycle{[&hooks, &window] { hooks.closing(window); }, [] { PostQuitMessage(0); }});

    UINT exitCode = 0;
    {
        const OleScope ole; // a failure only costs the drop support
        HostsPaths::fixRunDirectory();
        if (!window.createHidden()) {
            window.showMessage("无法创建主窗口", MessageButtons::Ok);
            return -1;
        }

        // The window-created sequence, in this order, before the window is ever visible.
        window.acceptDrops(dropRouteFor(processIntegrityLevel()));
        hooks.showInstalledState(window);
        startWorker([&controller, feed = window.listEntryFeed()] {
            controller.listProfiles([&feed](const Text& name) { feed.append(name); });
        });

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
