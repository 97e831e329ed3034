#pragma once
#include "core/HostsPaths.h"
#include "core/TextSource.h"
#include "editor/EditorCommands.h"
#include "editor/EditorController.h"
#include "tests/editor/FakeView.h"
#include "tests/support/FileState.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

// The controller and the commands on an in-memory window, with a run folder of their own that holds the
// profile folder "diy".
class EditorFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        oldRunDirectory_ = HostsPaths::runDirectory();
        HostsPaths::setRunDirectory(run.path());
        makeProfileFolder();
    }
    void TearDown() override {
        view.verifyScriptDone();
        HostsPaths::setRunDirectory(oldRunDirectory_);
    }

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
    FakeView view;
    EditorController controller{view};
    EditorCommands commands{view, controller};

  private:
    Text oldRunDirectory_;
};

// As EditorFixture, with "windir" and "systemroot" pointing at a throw-away Windows folder whose hosts
// file is hosts().
class SystemHostsFixture : public EditorFixture {
  protected:
    void SetUp() override {
        EditorFixture::SetUp();
        Text etc = windows.path();
        for (const char* part : {"\\system32", "\\drivers", "\\etc"}) {
            etc += part;
            CreateDirectoryA(etc.c_str(), nullptr);
        }
        oldWindir_ = HostsPaths::environmentValue("windir");
        oldRoot_ = HostsPaths::environmentValue("systemroot");
        SetEnvironmentVariableA("windir", windows.path().c_str());
        SetEnvironmentVariableA("systemroot", windows.path().c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("windir", oldWindir_.c_str());
        SetEnvironmentVariableA("systemroot", oldRoot_.c_str());
        EditorFixture::TearDown();
    }
    Text hosts() const { return windows.path() + "\\system32\\drivers\\etc\\hosts"; }

    TempFolder windows{"win"};

  private:
    Text oldWindir_, oldRoot_;
};

// The characters of a text in the ANSI code page (narrow literals are GBK).
inline WideText wide(const Text& ansi) {
    return decodeText(ansi.data(), ansi.size(), TextEncoding::Ansi);
}

// Wine reports the archive bit on every file whatever was set; Windows keeps exactly what was written.
inline int withoutArchive(int attributes) {
    return attributes < 0 ? attributes : attributes & ~0x20;
}
