#include "core/HostsPaths.h"
#include "core/ProfileStore.h"
#include "core/SystemHostsFile.h"
#include "editor/EditorCommands.h"
#include "editor/EditorController.h"
#include "offers/PartnerOffers.h"
#include "win32/FileDropTarget.h"
#include "win32/MainWindow.h"
#include "offers/PartnerOfferHooks.h"
#include "core/Worker.h"

#include <ole2.h>
#include <windows.h>

#include <memory>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    OleInitialize(nullptr); // a failure only costs the drop support
    HostsPaths::fixRunDirectory();

    MainWindow window(instance);
    PartnerOffers offers(window, builtOfferSettings());
    PartnerOfferHooks& hooks = offers;
    EditorController controller(window);
    EditorCommands commands(window, controller);
    std::unique_ptr<FileDropTarget, ComRelease> dropTarget(FileDropTarget::create(
        [&commands](const std::vector<Text>& paths) { commands.importDroppedFiles(paths); }));
    window.connect(controller, commands,
                   WindowLifecycle{
                       [&] { hooks.closing(window); },
                       [&] { hooks.closing(window); },
                       [&] {
                           dropTarget->revoke();
                           PostQuitMessage(0);
                       },
                   });

    if (!window.createHidden()) {
        window.showMessage("无法创建主窗口", MessageButtons::Ok);
        OleUninitialize();
        return -1;
    }

    // The window-created sequence, before the window is ever visible.
    controller.setEditorText(SystemHostsFile::load());
    dropTarget->registerOn(window.windowHandle()); // without it the program just takes no drops
    hooks.showInstalledState(window);
    window.attachMenuAction(MenuItem::MakerTool, [&offers] { offers.offerFromMenu(makerToolOffer()); });
    window.attachMenuAction(MenuItem::VideoPlayer, [&offers] { offers.offerFromMenu(videoPlayerOffer()); });
    startWorker(
        [&window] { ProfileStore::list([&window](const Text& name) { window.appendListEntry(name); }); });

    window.show();
    MSG message{};
    // Unicode messages, so that a character typed into the editor arrives whole, whether the ANSI code
    // page has it or not; the ANSI windows get theirs converted.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.preTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    OleUninitialize();
    // End here, before the window object goes away: the listing worker may still be appending through it,
    // and ExitProcess stops every other thread first.
    ExitProcess(static_cast<UINT>(message.wParam));
}
