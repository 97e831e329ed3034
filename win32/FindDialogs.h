#pragma once
#include "core/Text.h"

#include <windows.h>
#include <commdlg.h>

#include <string_view>

// The system's modeless Find and Replace dialogs: one of them up at a time, and what the user last asked
// for in them. The dialogs tell their owner by FindDialogs::message() what the user pressed; it holds
// the flags in request().
class FindDialogs {
  public:
    FindDialogs();
    FindDialogs(const FindDialogs&) = delete;
    FindDialogs& operator=(const FindDialogs&) = delete;

    // FINDMSGSTRING, as registered for this session.
    static UINT message();
    // The request the dialogs fill in; a message whose lParam is anything else is no dialog's.
    const FINDREPLACEW& request() const { return request_; }

    // Opens the Find dialog, or the Replace dialog, in place of the other one when that is up; the one
    // already up comes to the front. A non-empty `initial` fills its find box.
    void open(HWND owner, bool replace, std::wstring_view initial);
    // After FR_DIALOGTERM: the dialog is gone.
    void closed() { dialog_ = nullptr; }
    // Lets the dialog that is up handle its own keys (Tab, Enter, Esc); true when the message was its.
    bool takeMessage(const MSG& message);

    bool replacing() const { return replacing_; }
    WideText what() const { return WideText(what_); }
    WideText with() const { return WideText(with_); }
    bool matchCase() const { return (request_.Flags & FR_MATCHCASE) != 0; }
    // The Replace dialog has no direction: it searches down.
    bool down() const { return replacing_ || (request_.Flags & FR_DOWN) != 0; }

  private:
    FINDREPLACEW request_{};
    wchar_t what_[256]{};
    wchar_t with_[256]{};
    HWND dialog_ = nullptr;
    bool replacing_ = false;
};

// The characters of a multiline edit control, read in place from its own buffer while the object lives;
// nothing may change the control meanwhile.
class EditCharacters {
  public:
    explicit EditCharacters(HWND edit);
    ~EditCharacters();
    EditCharacters(const EditCharacters&) = delete;
    EditCharacters& operator=(const EditCharacters&) = delete;

    std::wstring_view text() const { return text_; }

  private:
    HLOCAL buffer_ = nullptr;
    std::wstring_view text_;
};

// The selection of an edit control, in characters, past 64K too.
struct EditSelection {
    std::size_t start = 0;
    std::size_t end = 0;
};
EditSelection selectionOf(HWND edit);
// Selects [start, end) and scrolls the caret into view.
void selectAndShow(HWND edit, std::size_t start, std::size_t end);
