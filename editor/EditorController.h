#pragma once
#include "core/TextSource.h"
#include "editor/EditorView.h"

#include <cstddef>
#include <optional>
#include <set>
#include <span>

// Holds the window state that lasts between events (the Current buffer, where the text shown and the
// Current buffer came from, the listing under way) and reacts to the list and the editor: a selection, a
// change of the text, the lock box. The line with EditorCommands: every button, menu item and drop is a
// command, a flow that uses the controller's operations and keeps no state. Every operation runs on the
// UI thread.
class EditorController {
  public:
    explicit EditorController(EditorView& view);

    // Once the window exists: the system hosts text goes into the editor, and so into the Current buffer,
    // entry 0 being selected.
    void start();
    // Once the window is visible: a system hosts file that exists but could not be read is reported, so
    // that an empty editor is not taken for its text.
    void reportStartUpRead();
    // Names of the start-up listing, some at a time, in the file system's order; `complete` with the last.
    // The listing runs on a worker while the user goes on: a name that a command listed meanwhile (the
    // file was made after the listing began, or the listing found it too) is not listed again.
    void onProfilesListed(std::span<const Text> names, bool complete);
    // Lists a profile a command has just made, unless the list has it already.
    void listProfileOnce(const Text& name);

    void onListSelectionChanged();
    // A change the user made to the editor's text.
    void onEditorTextChanged();
    void onManualEditToggled();
    // The only way to replace the editor's text: writes it, then runs the text-changed reaction once. The
    // text keeps `source`: its encoding, and its bytes for every character decoded from them.
    void setEditorText(WideText text, TextSource source);
    // The text of `source`, decoded; false, with nothing changed, when the text cannot be held.
    bool setEditorText(TextSource source);

    // Where the text shown came from; a text put together from it and more keeps it.
    const TextSource& shownSource() const { return shown_; }
    // The bytes a save writes for the editor's text, in the text's own encoding; first, when bytes after
    // the text's zero byte would be left out, the question whether to go on, and when that encoding cannot
    // hold every character, the question whether to save in UTF-8 instead. Nothing on Cancel, and nothing,
    // after a box that names its line, for a text that holds half a surrogate pair.
    std::optional<BytesToSave> bytesToSave();
    // The bytes of the last bytesToSave were written: a text saved in UTF-8 instead of its own encoding is
    // UTF-8 from now on. Not called after a failed write, so the text keeps its encoding and asks again.
    void onSaved();

    // Whether the user may change the editor's text by a replacement; a box says why not when it is locked.
    bool mayReplace();
    // Every match of `what` replaced by `with`, as one change of the editor's text that keeps its source:
    // a later save keeps the bytes of every character left alone. Refused while the editor is locked; a box
    // says when there is no match.
    void replaceAll(const WideText& what, const WideText& with, bool matchCase);
    // The box for a search that found no match.
    void reportNotFound(const WideText& what);
    // Asks for the number of a line to go to; none when cancelled, or when what was typed is no line number
    // (a box says so).
    std::optional<std::size_t> askLineNumber();

    // The editor could not take the whole text it was given, for lack of memory. It shows part of it and
    // stays locked, while every reader of the view still gets the whole text.
    void onEditorShowsPart();
    // Memory ran out in the middle of a reaction, which was abandoned.
    void onLackOfMemory();

    // The text kept under the entry "当前", and where it came from.
    WideText currentBuffer();
    TextSource currentSource();

  private:
    // Brings the Current buffer up to date when the editor holds its latest text.
    void takeCurrentFromEditor();
    void noteTextChange();
    // A save that would leave out the bytes after the text's first zero byte asks first; false on Cancel.
    bool mayDropBytesAfterText(const BytesToSave& save);

    EditorView& view_;
    TextSource shown_;
    // The editor holds exactly shown_.decoded(): nothing typed, nothing put together.
    bool shownIsSource_ = true;
    // The Current buffer while the editor does not hold it: currentSource_ decoded, or currentText_ when
    // that encoding cannot hold its characters.
    TextSource currentSource_;
    std::optional<WideText> currentText_;
    // Set by a text change under entry 0: the editor holds the Current buffer, which is taken from it only
    // when the editor text is about to be replaced or the buffer is read, not on every keystroke.
    bool editorHoldsCurrent_ = false;
    bool startUpUnreadable_ = false;
    bool listingComplete_ = false;
    // Names listed by a command before the listing was complete.
    std::set<Text> listedMeanwhile_;
    // What the text becomes once the bytes of the last bytesToSave are written in UTF-8 instead.
    std::optional<TextSource> savedAsUtf8_;
};
