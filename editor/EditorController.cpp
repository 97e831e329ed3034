#include "editor/EditorController.h"

#include "core/BuiltinTexts.h"
#include "core/HostsPaths.h"
#include "core/ProfileStore.h"
#include "core/SystemHostsFile.h"

#include <string>
#include <utility>

namespace {

Bytes joined(const BytesToSave& save) {
    Bytes bytes;
    bytes.reserve(save.edited.size());
    for (const std::string_view piece : save.pieces())
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

} // namespace

EditorController::EditorController(EditorView& view) : view_(view) {}

void EditorController::start() {
    TextSource source;
    startUpUnreadable_ = SystemHostsFile::load(source) == FileIo::ReadResult::Unreadable;
    setEditorText(std::move(source));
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
    editorHoldsCurrent_ = false;
    currentSource_ = shown_;
    currentText_.reset();
    if (shownIsSource_) return;
    WideText text = view_.editorText();
    const BytesToSave edited{shown_.bytes, shown_.splice(text)};
    // Bytes a save would leave out stay in the source, so that the save still asks about them.
    if (!edited.edited.everyCharacterHeld || edited.edited.droppedAfterText > 0)
        currentText_ = std::move(text);
    else if (!edited.edited.unedited)
        // Held as the bytes a save would write: they decode to the same characters in half the room.
        currentSource_.bytes = std::make_shared<const Bytes>(joined(edited));
}

void EditorController::setEditorText(WideText text, TextSource source) {
    // The editor's text is about to go: keep it first if it is the Current buffer, unless the new text
    // takes its place anyway.
    if (view_.listSelection() == BuiltinTexts::ListEntry::current)
        editorHoldsCurrent_ = false;
    else
        takeCurrentFromEditor();
    // Handed over, not copied: a large text is the biggest thing the program holds.
    view_.writeEditorText(std::move(text));
    shown_ = std::move(source);
    shownIsSource_ = false;
    noteTextChange();
}

void EditorController::setEditorText(TextSource source) {
    WideText text = source.decoded();
    setEditorText(std::move(text), std::move(source));
    shownIsSource_ = true;
}

void EditorController::onEditorTextChanged() {
    shownIsSource_ = false;
    noteTextChange();
}

void EditorController::noteTextChange() {
    if (view_.listSelection() != BuiltinTexts::ListEntry::current) return;
    editorHoldsCurrent_ = true;
}

void EditorController::onListSelectionChanged() {
    const int selection = view_.listSelection();
    if (selection == BuiltinTexts::ListEntry::current) {
        view_.setSaveProfileEnabled(false);
        takeCurrentFromEditor();
        TextSource source = std::move(currentSource_);
        std::optional<WideText> text = std::move(currentText_);
        currentText_.reset();
        if (text)
            setEditorText(std::move(*text), std::move(source));
        else
            setEditorText(std::move(source));
    } else if (selection == BuiltinTexts::ListEntry::preset) {
        view_.setSaveProfileEnabled(false);
        setEditorText(TextSource::ansi(BuiltinTexts::adBlockPreset()));
    } else {
        // -1 reads as the empty name, whose profile is missing: the empty text.
        const Text name = view_.listEntryText(selection);
        TextSource source;
        const bool unreadable = ProfileStore::read(name, source) == FileIo::ReadResult::Unreadable;
        setEditorText(std::move(source));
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
    setEditorText(TextSource::ansi(BuiltinTexts::xpDefaultText()));
}

void EditorController::onSaveProfile() {
    const Text name = view_.listEntryText(view_.listSelection());
    // With nothing selected (the empty name) there is no profile: nothing to ask, and nothing failed.
    if (name.empty()) return;
    const std::optional<BytesToSave> save = bytesToSave();
    if (save && !ProfileStore::write(name, save->pieces()))
        view_.showMessage("保存失败", MessageButtons::Ok, "错误");
}

std::optional<BytesToSave> EditorController::bytesToSave() {
    const WideText text = view_.editorText();
    BytesToSave save{shown_.bytes, shown_.splice(text)};
    if (!mayDropBytesAfterText(save)) return std::nullopt;
    // Only the ANSI code page lacks characters; UTF-8 lacks only halves of surrogate pairs, no characters.
    if (save.edited.everyCharacterHeld || shown_.encoding != TextEncoding::Ansi) return save;
    if (view_.showMessage("原编码无法保存部分字符，改用UTF-8编码保存么?", MessageButtons::OkCancel) !=
        MessageResult::Ok)
        return std::nullopt;
    // From now on the text is UTF-8, so that later saves keep it. No byte order mark: not every reader of
    // a hosts file skips one.
    EncodedText utf8 = encodeText(text, TextEncoding::Utf8);
    shown_ = {TextEncoding::Utf8, std::make_shared<const Bytes>(std::move(utf8.bytes))};
    const std::size_t size = shown_.size();
    EditedBytes whole;
    whole.pieces.push_back({true, 0, size});
    return BytesToSave{shown_.bytes, std::move(whole)};
}

bool EditorController::mayDropBytesAfterText(const BytesToSave& save) {
    // A save in another encoding keeps none of the original bytes.
    const bool sameEncoding = save.edited.everyCharacterHeld || shown_.encoding != TextEncoding::Ansi;
    const std::size_t dropped = sameEncoding ? save.edited.droppedAfterText : shown_.bytesAfterText();
    return dropped == 0 ||
           view_.showMessage("文件中零字节之后的" + std::to_string(dropped) + "个字节将不被保存，仍然保存么?",
                             MessageButtons::OkCancel) == MessageResult::Ok;
}

WideText EditorController::currentBuffer() {
    takeCurrentFromEditor();
    return currentText_ ? *currentText_ : currentSource_.decoded();
}

TextSource EditorController::currentSource() {
    takeCurrentFromEditor();
    return currentSource_;
}
