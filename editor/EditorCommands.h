#pragma once
#include "editor/EditorController.h"
#include "editor/EditorView.h"
#include "core/DnsCache.h"
#include "core/FileIo.h"
#include "core/ProfileStore.h"
#include "core/Subscription.h"

#include <functional>
#include <optional>
#include <vector>

// The short flows behind the buttons, the menu items, the profile list's context menu and a drop. They
// keep no state and reach the controller's only through its operations (see EditorController); they run on
// the UI thread.
class EditorCommands {
  public:
    // `flushResolverCache` runs after each successful save to the system. `allowLoopbackHttp` lets a list
    // come over plain http from 127.0.0.1: for the tests alone.
    EditorCommands(
        EditorView& view, EditorController& controller,
        std::function<void()> flushResolverCache = [] { flushDnsCache(); }, bool allowLoopbackHttp = false);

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
    // "订阅": asks for a list's address and a profile name, fetches the list and makes the profile.
    void subscribe();
    // "更新": fetches the selected subscription's list again and, after a summary of what changes, replaces
    // the profile's text.
    void updateSubscription();
    // Whether the selected entry is a subscription profile, which "更新" takes.
    bool selectionIsSubscription();

  private:
    // The name prompt of 新建 and its refusals; none, after the box that says why, for a name refused.
    std::optional<Text> askProfileName();
    // Lists a profile just made, or says why it was not.
    void onProfileCreated(const Text& name, CreateOutcome outcome);
    void finishSubscribe(const Text& address, const Text& name, ListDownload::Result result);
    void finishUpdate(const Text& name, ListDownload::Result result);
    // The list the fetch brought; none, after a box that says why, when it brought none.
    std::optional<Subscription::List> listOf(ListDownload::Result result);

    // The shared steps of importIntoEditor and importDroppedFiles: ask, then read with `read`, then
    // replace or append.
    using Reader = FileIo::TextRead (*)(const Text& path);
    void importFiles(const std::vector<Text>& paths, Reader read);

    EditorView& view_;
    EditorController& controller_;
    std::function<void()> flushResolverCache_;
    bool allowLoopbackHttp_;
};
