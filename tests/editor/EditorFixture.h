#pragma once
#include "core/HostsPaths.h"
#include "core/TextSource.h"
#include "editor/EditorCommands.h"
#include "editor/EditorController.h"
#include "tests/support/FakeView.h"
#include "tests/support/FileState.h"
#include "tests/support/ShownTexts.h"
#include "tests/support/SystemFolders.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestTexts.h"

#include <gtest/gtest.h>
#include <windows.h>

// The controller and the commands on an in-memory window, with a run folder of their own that holds the
// profile folder "diy".
class EditorFixture : public ::testing::Test {
  protected:
    void SetUp() override { makeProfileFolder(); }
    void TearDown() override { view.verifyScriptDone(); }

    void makeProfileFolder() { ASSERT_TRUE(CreateDirectoryA(HostsPaths::profileFolder().c_str(), nullptr)); }
    Text profilePath(const Text& name) const { return run / ("diy\\" + name); }
    void writeProfile(const Text& name, const Text& content) { writeFileBytes(profilePath(name), content); }
    Text profileOnDisk(const Text& name) const { return readFileBytes(profilePath(name)); }

    // A file's bytes put into the editor, as the start-up puts the system hosts file.
    void load(const Text& bytes) {
        controller.setEditorText(TextSource::detected(Bytes(bytes.begin(), bytes.end())));
    }

    // What the window does on the user's actions: the control changes, then the controller hears of it.
    void select(int index) {
        view.selection = index;
        controller.onListSelectionChanged();
    }
    void type(const WideText& text) {
        ASSERT_FALSE(view.editorReadOnly) << "typing into a read-only editor";
        view.editor = text;
        controller.onEditorTextChanged();
    }
    void tickManualEdit(bool checked) {
        view.manualEditChecked = checked;
        controller.onManualEditToggled();
    }
    int addProfileEntry(const Text& name) { return view.appendListEntry(name); }

    TempFolder run{"run"};
    RunDirectoryGuard runDirectory{run.path()};
    FakeView view;
    EditorController controller{view};
    int resolverCacheFlushes = 0;
    // Lists come from the tests' own server on the loopback address.
    EditorCommands commands{view, controller, [this] { ++resolverCacheFlushes; }, true};
};

// As EditorFixture, with the system hosts file hosts() in a throw-away Windows folder.
class SystemHostsFixture : public EditorFixture {
  protected:
    Text hosts() const { return windows.hosts(); }

    ThrowAwayWindows windows;
};
