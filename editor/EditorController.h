#pragma once
#include "editor/EditorView.h"

// Holds the window state that lasts between events (the Current buffer) and makes every decision about
// the editor. Every operation runs on the UI thread.
class EditorController {
  public:
    explicit EditorController(EditorView& view);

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
    EditorView& view_;
};
