#include "win32/FindDialogs.h"

#include "core/SystemLibraries.h"

#include <algorithm>
#include <cwchar>

FindDialogs::FindDialogs() {
    request_.lStructSize = sizeof(request_);
    request_.Flags = FR_DOWN;
    request_.lpstrFindWhat = what_;
    request_.lpstrReplaceWith = with_;
    // Counted in characters by some systems and in bytes by others: the smaller reading is safe in both.
    request_.wFindWhatLen = static_cast<WORD>(std::size(what_));
    request_.wReplaceWithLen = static_cast<WORD>(std::size(with_));
}

UINT FindDialogs::message() {
    static const UINT registered = RegisterWindowMessageW(FINDMSGSTRINGW);
    return registered;
}

void FindDialogs::open(HWND owner, bool replace, std::wstring_view initial) {
    if (dialog_ && replacing_ == replace) {
        SetActiveWindow(dialog_);
        return;
    }
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
    if (!initial.empty() && initial.size() < std::size(what_)) {
        std::copy(initial.begin(), initial.end(), what_);
        what_[initial.size()] = L'\0';
    }
    // Whole words are not looked for; the case and the direction stay as the user last set them.
    request_.Flags = (request_.Flags & (FR_DOWN | FR_MATCHCASE)) | FR_HIDEWHOLEWORD;
    request_.hwndOwner = owner;
    replacing_ = replace;
    // The dialogs' library only once one opens, as for the Open dialog.
    static const HMODULE library = loadSystemLibrary("comdlg32.dll");
    static const auto findText = systemFunction<decltype(&FindTextW)>(library, "FindTextW");
    static const auto replaceText = systemFunction<decltype(&ReplaceTextW)>(library, "ReplaceTextW");
    const auto show = replace ? replaceText : findText;
    dialog_ = show ? show(&request_) : nullptr;
}

bool FindDialogs::takeMessage(const MSG& message) {
    if (!dialog_ || (message.hwnd != dialog_ && !IsChild(dialog_, message.hwnd))) return false;
    MSG copy = message;
    return IsDialogMessageW(dialog_, &copy) != FALSE;
}

EditCharacters::EditCharacters(HWND edit) {
    // The buffer of a multiline edit control of a Unicode window holds its characters, zero-terminated.
    buffer_ = reinterpret_cast<HLOCAL>(SendMessageW(edit, EM_GETHANDLE, 0, 0));
    const auto* characters = buffer_ ? static_cast<const wchar_t*>(LocalLock(buffer_)) : nullptr;
    if (!characters) return;
    const std::size_t room = LocalSize(buffer_) / sizeof(wchar_t);
    const auto length = static_cast<std::size_t>(std::max(GetWindowTextLengthW(edit), 0));
    text_ = std::wstring_view(characters, std::min(length, room));
}

EditCharacters::~EditCharacters() {
    if (text_.data()) LocalUnlock(buffer_);
}

EditSelection selectionOf(HWND edit) {
    // The pointers give the whole positions; the return value holds only 16 bits of each.
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

void selectAndShow(HWND edit, std::size_t start, std::size_t end) {
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}
