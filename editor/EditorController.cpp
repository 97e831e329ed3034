#include "editor/EditorController.h"

#include "core/BuiltinTexts.h"
#include "core/HostsPaths.h"
#include "core/ProfileStore.h"
#include "core/SystemHostsFile.h"
#include "core/TextLines.h"
#include "core/TextMemory.h"
#include "core/TextSearch.h"

#include <string>
#include <utility>

EditorController::EditorController(EditorView& view) : view_(view) {}

void EditorController::start() {
    FileIo::TextRead read = SystemHostsFile::load();
    startUpUnreadable_ = read.result == FileIo::ReadResult::Unreadable;
    // A text too large to hold is as unreadable as a file too large to read.
    if (!setEditorText(std::move(read.source))) {
        startUpUnreadable_ = true;
        setEditorText(TextSource());
    }
}

void EditorController::reportStartUpRead() {
    if (!startUpUnreadable_) return;
    startUpUnreadable_ = false;
    view_.showMessage("无法读取文件：" + HostsPaths::systemHostsReadPath(), MessageButtons::Ok);
}

void EditorController::onProfilesListed(std::span<const Text> names, bool complete) {
    for (const Text& name : names)
        if (!listedMeanwhile_.contains(name)) view_.appendListEntry(name);
    if (!complete) return;
    listingComplete_ = true;
    listedMeanwhile_.clear();
}

void EditorController::listProfileOnce(const Text& name) {
    if (!listingComplete_) listedMeanwhile_.insert(name);
    // Profile names are never empty, so the first empty entry text is past the end of the list.
    for (int i = BuiltinTexts::ListEntry::firstProfile;; ++i) {
        const Text entry = view_.listEntryText(i);
        if (entry == name) return;
        if (entry.empty()) break;
    }
    view_.appendListEntry(name);
}

void EditorController::takeCurrentFromEditor() {
    if (!editorHoldsCurrent_) return;
    // Everything is made before anything is changed: when memory runs out on the way, the editor still
    // holds the Current buffer.
    TextSource source = shown_;
    std::optional<WideText> text;
    if (!shownIsSource_) {
        text = view_.editorText();
        const BytesToSave edited{shown_.bytes, shown_.splice(*text)};
        // Bytes a save would leave out stay in the source, so that the save still asks about them.
        if (edited.edited.everyCharacterHeld && edited.edited.droppedAfterText == 0) {
            // Held as the bytes a save would write: they decode to the same characters in half the room.
            if (!edited.edited.unedited) source.bytes = std::make_shared<const Bytes>(edited.joined());
            text.reset();
        }
    }
    currentSource_ = std::move(source);
    currentText_ = std::move(text);
    editorHoldsCurrent_ = false;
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

bool EditorController::setEditorText(TextSource source) {
    // As setEditorText above; the Current buffer is given up only once the new text has gone in.
    const bool replacesCurrent = view_.listSelection() == BuiltinTexts::ListEntry::current;
    if (!replacesCurrent) takeCurrentFromEditor();
    if (!view_.writeEditorSource(source)) return false;
    if (replacesCurrent) editorHoldsCurrent_ = false;
    shown_ = std::move(source);
    shownIsSource_ = true;
    noteTextChange();
    return true;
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
        std::optional<WideText> text = std::move(currentText_);
        currentText_.reset();
        if (text)
            setEditorText(std::move(*text), currentSource_);
        else if (!setEditorText(currentSource_))
            // The editor keeps what it shows, and the Current buffer stays whole for a later try.
            onLackOfMemory();
    } else if (selection == BuiltinTexts::ListEntry::preset) {
        view_.setSaveProfileEnabled(false);
        setEditorText(TextSource::ansi(BuiltinTexts::adBlockPreset()));
    } else {
        // -1 reads as the empty name, whose profile is missing: the empty text.
        const Text name = view_.listEntryText(selection);
        FileIo::TextRead read = ProfileStore::read(name);
        bool unreadable = read.result == FileIo::ReadResult::Unreadable;
        if (!setEditorText(std::move(read.source))) {
            unreadable = true;
            setEditorText(TextSource());
        }
        // The empty editor is not the profile's text: saving it would destroy the profile.
        view_.setSaveProfileEnabled(!unreadable);
        if (unreadable)
            view_.showMessage("无法读取文件：" + HostsPaths::profileFile(name), MessageButtons::Ok);
    }
}

void EditorController::onManualEditToggled() {
    view_.setEditorReadOnly(!view_.isManualEditChecked());
}

std::optional<BytesToSave> EditorController::bytesToSave() {
    savedAsUtf8_.reset();
    const WideText text = view_.editorText();
    BytesToSave save{shown_.bytes, shown_.splice(text)};
    if (!mayDropBytesAfterText(save)) return std::nullopt;
    if (shown_.encoding == TextEncoding::Ansi) {
        if (save.edited.everyCharacterHeld) return save;
        if (view_.showMessage("原编码无法保存部分字符，改用UTF-8编码保存么?", MessageButtons::OkCancel) !=
            MessageResult::Ok)
            return std::nullopt;
    } else if (save.edited.unedited) {
        return save; // the bytes read, as they were
    }
    // UTF-8 and UTF-16 hold every character, but not half of one: a lone half of a surrogate pair (one
    // Backspace after an emoji takes half of it under Wine) would be written as a stand-in or as no
    // character at all.
    const std::size_t lone = TextLines::firstLoneSurrogate(text);
    if (lone != std::wstring_view::npos) {
        view_.showMessage("第" + std::to_string(TextLines::lineNumberAt(text, lone)) +
                              "行有无法保存的字符，未保存",
                          MessageButtons::Ok, "错误");
        return std::nullopt;
    }
    if (shown_.encoding != TextEncoding::Ansi) return save;
    // No byte order mark: not every reader of a hosts file skips one. The text takes this encoding only
    // once the bytes are written (onSaved).
    EncodedText utf8 = encodeText(text, TextEncoding::Utf8);
    savedAsUtf8_ = TextSource{TextEncoding::Utf8, std::make_shared<const Bytes>(std::move(utf8.bytes))};
    const std::size_t size = savedAsUtf8_->size();
    EditedBytes whole;
    whole.pieces.push_back({true, 0, size});
    return BytesToSave{savedAsUtf8_->bytes, std::move(whole)};
}

void EditorController::onSaved() {
    if (savedAsUtf8_) shown_ = std::move(*savedAsUtf8_);
    savedAsUtf8_.reset();
}

bool EditorController::mayReplace() {
    if (view_.isManualEditChecked()) return true;
    view_.showMessage("勾选\"可以人工修改\"后才能替换", MessageButtons::Ok);
    return false;
}

void EditorController::replaceAll(const WideText& what, const WideText& with, bool matchCase) {
    if (!mayReplace()) return;
    std::size_t replaced = 0;
    WideText text;
    // The editor's whole text, even while it shows only part of it.
    if (!TextMemory::hold(text, [&](WideText& result) {
            result = TextSearch::replaceAll(view_.editorText(), what, with, matchCase, replaced);
        }))
        return onLackOfMemory();
    if (replaced == 0) return reportNotFound(what);
    setEditorText(std::move(text), shown_);
}

void EditorController::reportNotFound(const WideText& what) {
    const Bytes shown = encodeText(what, TextEncoding::Ansi).bytes;
    view_.showMessage("找不到\"" + Text(shown.begin(), shown.end()) + "\"", MessageButtons::Ok);
}

std::optional<std::size_t> EditorController::askLineNumber() {
    const Text typed = view_.promptText("请输入行号", "转到行", Text());
    if (typed.empty()) return std::nullopt;
    std::size_t number = 0;
    for (const char digit : typed) {
        // Nine digits are more lines than any text the editor can hold.
        if (digit < '0' || digit > '9' || number > 99999999) {
            number = 0;
            break;
        }
        number = number * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (number == 0) {
        view_.showMessage("行号无效", MessageButtons::Ok);
        return std::nullopt;
    }
    return number;
}

void EditorController::onEditorShowsPart() {
    view_.showMessage("内存不足，编辑框只显示了部分文本，不能修改", MessageButtons::Ok);
}

void EditorController::onLackOfMemory() {
    view_.showMessage("内存不足，操作未完成", MessageButtons::Ok);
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
