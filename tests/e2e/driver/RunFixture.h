#pragma once
#include "core/Text.h"
#include "tests/support/TempFolder.h"
#include "tests/e2e/driver/Driver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace driver {

// A test that copies the exe under test into a fresh run folder of its own and starts it there, saving to
// a throw-away Windows folder (%windir%) while it reads the prefix's system hosts file, which the test
// sets and which is restored afterwards.
class RunFixture : public ::testing::Test {
  protected:
    explicit RunFixture(const Text& label) : folder(label) {}

    // Makes the run folder (named `runFolderName` in the test's folder) holding a copy of the exe, and the
    // Windows folder down to its etc folder.
    void prepare(const Text& runFolderName = "run");
    void addProfile(const Text& name, const Text& content); // in diy, made on demand
    // Starts exe with %windir% pointed at the throw-away folder and finds the main window's controls.
    void launch();

    // Drops files by the route the window has taken: when it accepts files (DragAcceptFiles), a drag from
    // an X client, which Wine hands to it as WM_DROPFILES; otherwise an OLE drag onto the editor. Hands
    // back the boxes shown meanwhile, each answered with the next of `answers` (IDOK once they have run
    // out).
    std::vector<Box> dropFiles(const std::vector<Text>& paths, const std::vector<int>& answers = {});
    bool dropsByMessage() const;

    // Writes the system hosts file, starts the program and waits until the editor shows `shown`.
    bool startShowing(const Text& bytes, const WideText& shown);
    // Ticks the lock box and waits until the editor takes typing.
    bool unlockEditor();
    // Clicks into the editor, as the user does, and waits until it has the keyboard focus.
    bool focusEditor();
    // Clicks 保存到系统 and answers every box it shows in turn with `answers`; hands back their texts.
    std::vector<Text> saveToSystem(const std::vector<int>& answers);

    std::size_t editorLength() const;
    std::size_t listCount() const;
    bool waitForEntries(std::size_t count, DWORD timeoutMs = defaultTimeout) const;
    Text etc() const { return windir + "\\system32\\drivers\\etc"; }
    Text savedHostsPath() const { return etc() + "\\hosts"; }
    DWORD processId() const { return program->processId(); }

    TempFolder folder;
    SystemHostsGuard systemHosts;
    Text runFolder, exe, windir;
    std::unique_ptr<Program> program;
    HWND main = nullptr, editor = nullptr, list = nullptr, saveProfile = nullptr, saveSystem = nullptr,
         fillXp = nullptr, manualEdit = nullptr;
};

} // namespace driver
