#include "editor/EditorController.h"

#include "core/BuiltinTexts.h"
#include "core/HostsPaths.h"
#include "core/ProfileStore.h"
#include "core/SystemHostsFile.h"

EditorController::EditorController(EditorView& view) : view_(view) {}

void EditorController::start() {
    Text text;
    startUpUnreadable_ = SystemHostsFile::load(text) == FileIo::ReadResult::Unreadable;
    setEditorText(text);
}

void EditorController::reportStartUpRead() {
    if (!startUpUnreadable_) return;
    startUpUnreadable_ = false;
    view_.showMessage("无法读取文件：" + HostsPaths::systemHostsReadPath(), MessageButtons::Ok);
}

void EditorController::listProfiles(const std::function<void(const Text&)>& append) {
    ProfileStore::list(append);
}

void EditorController::takeCurrentFromEditor() {
    if (!editorHoldsCurrent_) return;
    currentBuffer_ = view_.editorText();
    editorHoldsCurrent_ = false;
}

void EditorController::setEditorText(const Text& text) {
    // The editor's text is about to go: keep it first if it is the Current buffer.
    takeCurrentFromEditor();
    view_.writeEditorText(text);
    onEditorTextChanged();
}

void EditorController::onEditorTextChanged() {
    if (view_.listSelection() != BuiltinTexts::ListEntry::current) return;
    editorHoldsCurrent_ = true;
}

void EditorController::onListSelectionChanged() {
    const int selection = view_.listSelection();
    if (selection == BuiltinTexts::ListEntry::current) {
        view_.setSaveProfileEnabled(false);
        // Taken first, so that setEditorText leaves currentBuffer_ alone while it writes from it.
        takeCurrentFromEditor();
        setEditorText(currentBuffer_);
    } else if (selection == BuiltinTexts::ListEntry::preset) {
        view_.setSaveProfileEnabled(false);
        setEditorText(BuiltinTexts::adBlockPreset());
    } else {
        // -1 reads as the empty name, whose profile is missing: the empty text.
        const Text name = view_.listEntryText(selection);
        Text text;
        const bool unreadable = ProfileStore::read(name, text) == FileIo::ReadResult::Unreadable;
        setEditorText(text);
        // The empty editor is not the profile's text: saving it would destroy the profile.
        view_.setSaveProfileEnabled(!unreadable);
        if (unreadable)
            view_.showMessage("无法读取文件：" + HostsPaths::profileFile(name), MessageButtons::Ok);
    }
}

void EditorController::onManualEditToggled() {
    view_.setEditorReadOnly(!view_.isManualEditChecked());
}

void EditorController::onFillXpDefault() {
    setEditorText(BuiltinTexts::xpDefaultText());
}

void EditorController::onSaveProfile() {
    const Text name = view_.listEntryText(view_.listSelection());
    // With nothing selected (the empty name) there is no profile, so nothing failed to be saved.
    if (!ProfileStore::write(name, view_.editorText()) && !name.empty())
        view_.showMessage("保存失败", MessageButtons::Ok, "错误");
}

Text EditorController::currentBuffer() {
    takeCurrentFromEditor();
    return currentBuffer_;
}
