#pragma once
#include "core/Text.h"
#include "editor/EditorView.h"

#include <windows.h>

// The Win32 dialogs behind EditorView: the message box, the text prompt and the Open dialog.

// MessageBoxA without owner, task-modal, without icon; an empty caption shows "信息：". A box that the
// system cannot show answers Cancel, the answer that leaves everything as it is.
MessageResult showMessageBox(const Text& text, MessageButtons buttons, const Text& caption);

// The modal text prompt: OK gives the typed text unchanged, Cancel (also Esc, the close box) `initial`.
Text promptForText(HWND owner, const Text& prompt, const Text& caption, const Text& initial);

// The one Open dialog of the run; its file-name box starts with the path chosen last.
class FileOpenChooser {
  public:
    // The full path of the chosen file, or the empty text when cancelled.
    Text choose(HWND owner);

  private:
    Text lastChosen_;
};
