#include "win32/EditorFeed.h"

#include "core/Clock.h"
#include "core/TextSlices.h"

#include <climits>
#include <utility>

namespace {

// Past the end of any text: the edit control clamps a position to its length.
constexpr WPARAM textEnd = INT_MAX;

std::size_t textLength(HWND editor) {
    return static_cast<std::size_t>(SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0));
}

} // namespace

EditorFeed::EditorFeed(std::function<void(int)> progress, std::function<void()> complete,
                       std::function<void()> failed)
    : progress_(std::move(progress)), complete_(std::move(complete)), fail_(std::move(failed)) {}

EditorFeed::~EditorFeed() {
    stop();
}

bool EditorFeed::start(HWND editor, std::wstring text) {
    stop();
    bool sliced = TextSlices::sliceEnd(text, 0, TextSlices::firstBudget) < text.size();
    // The timer is identified by this object, which stops it before going away.
    if (sliced && !SetTimer(editor, timerId(), USER_TIMER_MINIMUM, onTimer)) sliced = false;
    writing_ = true;
    SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sliced ? L"" : text.c_str()));
    writing_ = false;
    if (!sliced) {
        if (textLength(editor) != text.size()) {
            text_ = std::move(text);
            fail(editor);
        }
        return false;
    }
    editor_ = editor;
    text_ = std::move(text);
    offset_ = 0;
    budget_ = TextSlices::firstBudget;
    return true;
}

void EditorFeed::stop() {
    if (editor_) KillTimer(editor_, timerId());
    editor_ = nullptr;
    failed_ = false;
    text_ = std::wstring();
}

void EditorFeed::fail(HWND editor) {
    if (editor_) KillTimer(editor_, timerId());
    editor_ = nullptr;
    failed_ = true;
    // The control keeps what it took; nothing of the feed's writes is to be undone.
    writing_ = true;
    SendMessageW(editor, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(editor, EM_SETMODIFY, FALSE, 0);
    writing_ = false;
    if (fail_) fail_();
}

void CALLBACK EditorFeed::onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto* self = reinterpret_cast<EditorFeed*>(id);
    if (self->running()) self->appendNextSlice();
}

void EditorFeed::appendNextSlice() {
    const std::size_t end = TextSlices::sliceEnd(text_, offset_, budget_);
    const double started = secondsNow();
    writing_ = true;
    // The reader may scroll and select while the text goes in: the append keeps both where they were.
    DWORD selectionStart = 0, selectionEnd = 0;
    SendMessageW(editor_, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
                 reinterpret_cast<LPARAM>(&selectionEnd));
    const LRESULT firstLine = SendMessageW(editor_, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(editor_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(editor_, EM_SETSEL, textEnd, textEnd);
    const std::size_t lengthBefore = textLength(editor_);
    // EM_REPLACESEL takes a terminated string: terminate the slice in place for the call.
    const wchar_t following = end < text_.size() ? text_[end] : L'\0';
    text_[end] = L'\0';
    SendMessageW(editor_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text_.data() + offset_));
    text_[end] = following;
    const bool taken = textLength(editor_) == lengthBefore + (end - offset_);
    SendMessageW(editor_, EM_SETSEL, selectionStart, selectionEnd);
    const LRESULT scrolledBy = SendMessageW(editor_, EM_GETFIRSTVISIBLELINE, 0, 0) - firstLine;
    if (scrolledBy != 0) SendMessageW(editor_, EM_LINESCROLL, 0, -scrolledBy);
    SendMessageW(editor_, WM_SETREDRAW, TRUE, 0);
    // Redraw on does not repaint by itself; the frame holds the scroll bar.
    RedrawWindow(editor_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    writing_ = false;
    if (!taken) return fail(editor_);

    budget_ = TextSlices::nextBudget({offset_, end - offset_, secondsNow() - started}, text_.size());
    offset_ = end;
    if (offset_ < text_.size()) {
        if (progress_) progress_(static_cast<int>(static_cast<double>(offset_) * 100 / text_.size()));
        return;
    }
    finish();
}

void EditorFeed::finish() {
    // Leave the editor as one WM_SETTEXT of the whole text would: caret at the start, shown from the top,
    // nothing to undo, not modified.
    writing_ = true;
    SendMessageW(editor_, EM_SETSEL, 0, 0);
    SendMessageW(editor_, EM_SCROLLCARET, 0, 0);
    SendMessageW(editor_, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(editor_, EM_SETMODIFY, FALSE, 0);
    writing_ = false;
    stop();
    if (complete_) complete_();
}
