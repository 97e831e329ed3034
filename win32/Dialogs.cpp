/*
 * Three modal dialogs live here: a message box whose button codes are mapped to MessageResult, a
 * text prompt and the Open dialog. The prompt has no resource: its template is assembled in
 * memory, and promptForText lends a PromptState on its own stack to promptProcedure, which leaves
 * the answer there before it ends the dialog. FileOpenChooser keeps its last path from one call to
 * the next.
 */
#include "win32/Dialogs.h"

#include "core/ComHandles.h"
#include "core/SystemLibraries.h"
#include "win32/ControlIds.h"
#include "win32/WindowText.h"

#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

MessageResult showMessageBox(const Text& text, MessageButtons buttons, const Text& caption) {
    UINT style = MB_OK;
    switch (buttons) {
    case MessageButtons::Ok:
        style = MB_OK;
        break;
    case MessageButtons::OkCancel:
        style = MB_OKCANCEL;
        break;
    case MessageButtons::YesNoCancel:
        style = MB_YESNOCANCEL;
        break;
    case MessageButtons::YesNo:
        style = MB_YESNO;
        break;
    }
    const Text shownCaption = caption.empty() ? Text("信息：") : caption;
    // With no owner to disable, MB_TASKMODAL is what blocks this thread's other top-level windows
    // while the box is up.
    switch (MessageBoxA(nullptr, text.c_str(), shownCaption.c_str(), style | MB_TASKMODAL)) {
    case IDOK:
        return MessageResult::Ok;
    case IDYES:
        return MessageResult::Yes;
    case IDNO:
        return MessageResult::No;
    default:
        return MessageResult::Cancel;
    }
}

namespace {

// A DLGTEMPLATE with its items, built in memory: every part is WORD-aligned and every item DWORD-aligned.
class DialogTemplate {
  public:
    DialogTemplate(DWORD style, short cx, short cy, WORD pointSize, const wchar_t* font) {
        put(style);
        put(DWORD{0}); // extended style
        // Kept as an offset, not a pointer, because the vector may move its bytes as it grows. Two
        // DWORDs stand before the count, so this is 8.
        countAt_ = data_.size();
        put(WORD{0}); // item count, filled in as items are added
        put(short{0});
        put(short{0});
        put(cx);
        put(cy);
        put(WORD{0}); // no menu
        put(WORD{0}); // the standard dialog class
        put(L"");     // caption, set at WM_INITDIALOG
        // The point size and font belong in the template only when the style has DS_SETFONT.
        // Without that flag the system would take these bytes for the first item.
        put(pointSize);
        put(font);
    }

    void addItem(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classAtom,
                 const wchar_t* text) {
        // The padding goes before an item, so none trails the last one. With the prompt's font the
        // header takes 32 bytes and an item with empty text 26, so the second item moves from 58
        // to 60.
        while (data_.size() % 4)
            data_.push_back(0);
        put(style | WS_CHILD | WS_VISIBLE);
        put(DWORD{0});
        put(x);
        put(y);
        put(cx);
        put(cy);
        put(id);
        // Announces that the next WORD is a predefined class atom; otherwise a class name would be
        // read here.
        put(WORD{0xFFFF});
        put(classAtom);
        put(text);
        put(WORD{0}); // no creation data
        WORD count;
        std::memcpy(&count, data_.data() + countAt_, sizeof count);
        ++count;
        std::memcpy(data_.data() + countAt_, &count, sizeof count);
    }

    // Valid only until the next addItem, which may reallocate the bytes.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

  private:
    // The argument's type decides how many bytes are written, hence WORD{0} and short{0} at the
    // calls: a plain 0 would add four bytes and shift every later field. Strings go to the
    // overload below, since a non-template function wins over an equally good template.
    template <typename T> void put(T value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        data_.insert(data_.end(), bytes, bytes + sizeof value);
    }
    // Tests after writing, so the terminator is stored too and an empty string still gives its one
    // zero WORD.
    void put(const wchar_t* text) {
        do
            put(static_cast<WORD>(*text));
        while (*text++);
    }

    std::vector<unsigned char> data_;
    std::size_t countAt_ = 0;
};

constexpr WORD buttonAtom = 0x0080, editAtom = 0x0081, staticAtom = 0x0082;

// Refers to the caller's texts without copying them, which holds because the modal call returns
// before they go out of scope. Only the answer is owned.
struct PromptState {
    const Text& prompt;
    const Text& caption;
    const Text& initial;
    Text answer;
};

INT_PTR CALLBACK promptProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before the controls are filled, since setting the input's text already sends
        // WM_COMMAND notifications back to this procedure.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const auto* state = reinterpret_cast<PromptState*>(lParam);
        SetWindowTextA(dialog, state->caption.c_str());
        SetDlgItemTextA(dialog, PromptId::label, state->prompt.c_str());
        HWND input = GetDlgItem(dialog, PromptId::input);
        SetWindowTextA(input, state->initial.c_str());
        // Selects the whole initial text, so that typing replaces it.
        SendMessageA(input, EM_SETSEL, 0, -1);
        SetFocus(input);
        return FALSE; // the focus is set already
    }
    // Null for messages that come before WM_INITDIALOG, such as WM_SETFONT; the check below lets
    // those pass unhandled.
    auto* state = reinterpret_cast<PromptState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_COMMAND && state) {
        switch (LOWORD(wParam)) {
        case IDOK:
            state->answer = windowText(GetDlgItem(dialog, PromptId::input));
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: // the Cancel button, Esc and the close box
            state->answer = state->initial;
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

Text promptForText(HWND owner, const Text& prompt, const Text& caption, const Text& initial) {
    DialogTemplate dialog(DS_CENTER | DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 252,
                          92, 9, L"宋体");
    dialog.addItem(SS_LEFT, 7, 7, 238, 35, PromptId::frame, staticAtom, L"");
    dialog.addItem(SS_LEFT, 12, 11, 229, 27, PromptId::label, staticAtom, L"");
    dialog.addItem(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 45, 238, 12, PromptId::input, editAtom, L"");
    // Positions are in dialog units. The buttons span 63 to 118 and 134 to 189, which leaves 63 on
    // either side of the 252-wide dialog.
    dialog.addItem(BS_DEFPUSHBUTTON | WS_TABSTOP, 63, 66, 55, 19, IDOK, buttonAtom, L"确认输入(&O)");
    dialog.addItem(BS_PUSHBUTTON | WS_TABSTOP, 134, 66, 55, 19, IDCANCEL, buttonAtom, L"取消(&C)");
    PromptState state{prompt, caption, initial, initial};
    // IDOK and IDCANCEL are both positive, so 0 or -1 means that the dialog could not be shown;
    // the caller then gets the initial text, as after Cancel.
    if (DialogBoxIndirectParamA(GetModuleHandleA(nullptr), dialog.get(), owner, promptProcedure,
                                reinterpret_cast<LPARAM>(&state)) <= 0)
        return initial;
    return state.answer;
}

Text FileOpenChooser::choose(HWND owner) {
    // The filter list ends with two zero bytes: the one written last here and the literal's own.
    static const char filter[] = "文本文件(*.txt)\0*.txt\0";
    std::vector<char> file(32768, '\0');
    // copy adds no terminator. Leaving out the last byte of the zero-filled buffer keeps the path
    // terminated even if it had to be cut.
    lastChosen_.copy(file.data(), file.size() - 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    // No OFN_NOCHANGEDIR: the dialog may change the current folder; every path the program uses is absolute.
    dialog.Flags =
        OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    // The dialog's library and COM, which its folder views use, only once a dialog opens: a run without
    // one loads neither.
    static const auto getOpenFileName =
        systemFunction<decltype(&GetOpenFileNameA)>(loadSystemLibrary("comdlg32.dll"), "GetOpenFileNameA");
    // Must outlive the dialog call below, so it is a named local that lasts until the function
    // returns.
    const ComScope com;
    // A missing function, a cancelled dialog and a failed one all give the empty text and leave
    // lastChosen_ alone, so the next dialog still starts from the earlier path.
    if (!getOpenFileName || !getOpenFileName(&dialog)) return Text();
    lastChosen_ = file.data();
    return lastChosen_;
}
