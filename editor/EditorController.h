#pragma once
#include "editor/EditorView.h"

#include <functional>

// Holds the window state that lasts between events (the Current buffer) and makes every decision about
// the editor. Every operation runs on the UI thread.
class EditorController {
  public:
    explicit EditorController(EditorView& view);

    // Once the window exists: the system hosts text goes into the editor, and so into the Current buffer,
    // entry 0 being selected.
    void start();
    // Once the window is visible: a system hosts file that exists but could not be read is reported, so
    // that an empty editor is not taken for its text.
    void reportStartUpRead();
    // The listing worker's routine: hands every profile name to `append`, which adds it to the list and
    // returns once the UI thread has done so. Touches no state of the controller, so it may run on any
    // thread.
    void listProfiles(const std::function<void(const Text&)>& append);

    void onListSelectionChanged();
    void onEditorTextChanged();
    void onManualEditToggled();
    void onFillXpDefault();
    void onSaveProfile();
    // The only way to replace the editor's text: writes it, then runs onEditorTextChanged once.
    void setEditorText(const Text& text);

    // The text kept under the entry "当前".
    Text currentBuffer();

  private:
    // Brings currentBuffer_ up to date when the editor holds the Current buffer's latest text.
    void takeCurrentFromEditor();

    EditorView& view_;
    Text currentBuffer_;
    // Set by a text change under entry 0: the editor holds the Current buffer, and the copy is made only
    // when the editor text is about to be replaced or the buffer is read, not on every keystroke.
    bool editorHoldsCurrent_ = false;
    bool startUpUnreadable_ = false;
};
