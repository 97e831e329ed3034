#include "win32/EditorFeed.h"

#include "core/Clock.h"
#include "core/TextMemory.h"
#include "core/TextSlices.h"

#include <climits>
#include <cstdint>
#include <utility>

namespace {

// Past the end of any text: the edit control clamps a position to its length.
constexpr WPARAM textEnd = INT_MAX;

std::size_t textLength(HWND editor) {
    return static_cast<std::size_t>(SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0));
}

// An empty buffer for an edit control, with room for `size` characters; null when memory runs short.
HLOCAL emptyBuffer(std::size_t size) {
    if (size >= SIZE_MAX / sizeof(wchar_t)) return nullptr;
    HLOCAL buffer = LocalAlloc(LMEM_MOVEABLE, (size + 1) * sizeof(wchar_t));
    auto* units = buffer ? static_cast<wchar_t*>(LocalLock(buffer)) : nullptr;
    if (!units) {
        if (buffer) LocalFree(buffer);
        return nullptr;
    }
    units[0] = L'\0';
    LocalUnlock(buffer);
    return buffer;
}

bool isMultiline(HWND editor) {
    return (GetWindowLongPtrW(editor, GWL_STYLE) & ES_MULTILINE) != 0;
}

// Gives the editor `buffer`: the text then goes in without the control growing its buffer, copying
// what is in, on every append. The old buffer goes once the new one is in.
void giveBuffer(HWND editor, HLOCAL buffer) {
    if (!buffer) return;
    // Once asked for, the old buffer is the program's to free; the new one is the control's.
    const auto old = reinterpret_cast<HLOCAL>(SendMessageW(editor, EM_GETHANDLE, 0, 0));
    SendMessageW(editor, EM_SETHANDLE, reinterpret_cast<WPARAM>(buffer), 0);
    if (old && old != buffer) LocalFree(old);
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
    text_ = std::move(text);
    const std::size_t size = text_.size();
    // The characters are held already: without the room made first, the control grows as it goes.
    if (isMultiline(editor)) giveBuffer(editor, emptyBuffer(size));
    return begin(editor, false, size);
}

EditorFeed::Start EditorFeed::start(HWND editor, TextSource source) {
    const std::size_t size = source.decodedSize();
    if (!TextMemory::allows(size)) return Start::refused;
    HLOCAL buffer = nullptr;
    if (isMultiline(editor) && !(buffer = emptyBuffer(size))) return Start::refused;
    stop();
    giveBuffer(editor, buffer);
    source_ = std::move(source);
    return begin(editor, true, size) ? Start::sliced : Start::whole;
}

bool EditorFeed::begin(HWND editor, bool fromSource, std::size_t size) {
    fromSource_ = fromSource;
    size_ = size;
    offset_ = 0;
    byteAt_ = 0;
    takeSlice(TextSlices::firstSlice(size));
    bool sliced = slice_.size() < size_;
    // The timer is identified by this object, which stops it before going away.
    if (sliced && !SetTimer(editor, timerId(), USER_TIMER_MINIMUM, onTimer)) {
        sliced = false;
        takeSlice(SIZE_MAX);
    }
    writing_ = true;
    SendMessageW(editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sliced ? L"" : slice_.c_str()));
    writing_ = false;
    if (!sliced) {
        const bool taken = textLength(editor) == size_;
        slice_ = std::wstring();
        sliceTaken_ = false;
        if (taken) {
            source_ = TextSource();
            text_ = std::wstring();
        } else {
            fail(editor);
        }
        return false;
    }
    editor_ = editor;
    budget_ = TextSlices::firstBudget;
    return true;
}

// The slice that starts at offset_, in slice_.
void EditorFeed::takeSlice(std::size_t budget) {
    if (fromSource_) {
        byteAt_ = source_.decodeLines(byteAt_, budget, slice_);
    } else {
        const std::size_t end = TextSlices::sliceEnd(text_, offset_, budget);
        slice_.assign(text_, offset_, end - offset_);
    }
    sliceTaken_ = true;
}

void EditorFeed::stop() {
    if (editor_) KillTimer(editor_, timerId());
    editor_ = nullptr;
    failed_ = false;
    source_ = TextSource();
    text_ = std::wstring();
    slice_ = std::wstring();
    sliceTaken_ = false;
}

WideText EditorFeed::text() const {
    if (!partial()) return WideText();
    return fromSource_ ? source_.decoded() : text_;
}

void EditorFeed::fail(HWND editor) {
    if (editor_) KillTimer(editor_, timerId());
    editor_ = nullptr;
    failed_ = true;
    slice_ = std::wstring();
    sliceTaken_ = false;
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
    const double started = secondsNow();
    if (!sliceTaken_) takeSlice(budget_);
    sliceTaken_ = false;
    const std::size_t sliceSize = slice_.size();
    writing_ = true;
    // The reader may scroll and select while the text goes in: the append keeps both where they were.
    DWORD selectionStart = 0, selectionEnd = 0;
    SendMessageW(editor_, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
                 reinterpret_cast<LPARAM>(&selectionEnd));
    const LRESULT firstLine = SendMessageW(editor_, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(editor_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(editor_, EM_SETSEL, textEnd, textEnd);
    const std::size_t lengthBefore = textLength(editor_);
    SendMessageW(editor_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(slice_.c_str()));
    const bool taken = textLength(editor_) == lengthBefore + sliceSize;
    SendMessageW(editor_, EM_SETSEL, selectionStart, selectionEnd);
    const LRESULT scrolledBy = SendMessageW(editor_, EM_GETFIRSTVISIBLELINE, 0, 0) - firstLine;
    if (scrolledBy != 0) SendMessageW(editor_, EM_LINESCROLL, 0, -scrolledBy);
    SendMessageW(editor_, WM_SETREDRAW, TRUE, 0);
    // Redraw on does not repaint by itself; the frame holds the scroll bar.
    RedrawWindow(editor_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    writing_ = false;
    if (!taken) return fail(editor_);

    const TextSlices::Append made{offset_, sliceSize, secondsNow() - started};
    budget_ = TextSlices::nextBudget(made, size_);
    offset_ += sliceSize;
    // The rest at once, in this same step, when both fit in one append's time.
    if (offset_ < size_ && TextSlices::restFollowsAtOnce(made, size_)) {
        budget_ = size_ - offset_;
        return appendNextSlice();
    }
    if (offset_ < size_) {
        if (progress_) progress_(static_cast<int>(static_cast<double>(offset_) * 100 / size_));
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
