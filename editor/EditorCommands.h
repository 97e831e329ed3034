#pragma once
#include "editor/EditorController.h"
#include "editor/EditorView.h"
#include "core/DnsCache.h"
#include "core/FileIo.h"

#include <functional>
#include <vector>

// The short flows behind the buttons, the menu items, the profile list's context menu and a drop. They
// keep no state and reach the controller's only through its operations (see EditorController); they run on
// the UI thread.
class EditorCommands {
  public:
    // `flushResolverCache` runs after each successful save to the system.
    EditorCommands(
        EditorView& view, EditorController& controller,
        std::function<void()> flushResolverCache = [] { flushDnsCache(); });

    void saveToSystem();
    // 按钮2: the editor's text to the selected profile.
    void saveProfile();
    // 按钮29.
    void fillXpDefault();
    void importIntoEditor();
    // The paths of one drop, in its order; a drop that names no file does nothing. They come from another
    // process: only files on a local disk are read (FileIo::readDroppedText).
    void importDroppedFiles(const std::vector<Text>& paths);
    void importIntoProfiles();
    void showUsage();
    void showAbout();
    void deleteProfile();
    void newProfile();

  private:
    // The shared steps of importIntoEditor and importDroppedFiles: ask, then read with `read`, then
    // replace or append.
    using Reader = FileIo::TextRead (*)(const Text& path);
    void importFiles(const std::vector<Text>& paths, Reader read);

    EditorView& view_;
    EditorController& controller_;
    std::function<void()> flushResolverCache_;
};
