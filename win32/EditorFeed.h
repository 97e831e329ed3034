#pragma once
#include "core/TextSource.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

// Puts a text into an edit control. The control's buffer is made once at the text's final size, so that
// no append moves what is in. A text of one slice goes in at once; a longer one goes in as
// line-aligned appends at the end, each with redraw off, driven by a timer: WM_TIMER is retrieved only when
// no sent, posted, input or paint message waits, so the window answers, takes input and paints between
// slices. Modal loops dispatch the timer too, so the feed goes on under a message box. Runs on the UI
// thread only.
//
// An edit control that runs out of room (EN_ERRSPACE) keeps only part of what it is given, and says so
// only in that notification: every write is checked against the control's length instead. When one falls
// short the feed stops there and keeps the whole text, so that no reader takes the part for the whole.
class EditorFeed {
  public:
    // How a text from bytes starts going in.
    enum class Start {
        whole,   // it went in whole, or failed to
        sliced,  // slices follow
        refused, // its characters cannot be held: nothing changed
    };

    // `progress` hears the share of the text put in so far (0 to 99) after each slice; `complete` hears
    // once that the whole text is in; `failed`, instead, that the editor did not take all of it.
    EditorFeed(std::function<void(int percent)> progress, std::function<void()> complete,
               std::function<void()> failed);
    ~EditorFeed();
    EditorFeed(const EditorFeed&) = delete;
    EditorFeed& operator=(const EditorFeed&) = delete;

    // Replaces the editor's text; a feed under way stops first. True when slices follow, false when the
    // text went in whole or failed to.
    bool start(HWND editor, std::wstring text);
    // The same with the characters of `source`, decoded a slice at a time as they go in: no whole copy
    // of them is made beside the editor's own.
    Start start(HWND editor, TextSource source);
    // Abandons the slices still to come, or the text that did not go in; the editor keeps what is in.
    void stop();
    bool running() const { return editor_ != nullptr; }
    // Slices are still to come, or the editor failed to take them: it holds only part of text().
    bool partial() const { return running() || failed_; }
    // The whole text while the editor holds part of it.
    WideText text() const;
    // True during the feed's own writes to the editor, whose change notifications are not the user's.
    bool writing() const { return writing_; }

  private:
    static void CALLBACK onTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    bool begin(HWND editor, bool fromSource, std::size_t size);
    void takeSlice(std::size_t budget);
    void appendNextSlice();
    void finish();
    void fail(HWND editor);
    UINT_PTR timerId() const { return reinterpret_cast<UINT_PTR>(this); }

    std::function<void(int)> progress_;
    std::function<void()> complete_;
    std::function<void()> fail_;
    HWND editor_ = nullptr;
    // The text being put in: its bytes, or its characters.
    bool fromSource_ = false;
    TextSource source_;
    std::wstring text_;
    std::size_t size_ = 0;   // characters in all
    std::size_t offset_ = 0; // characters put in
    std::size_t byteAt_ = 0; // where the source's next slice starts
    std::size_t budget_ = 0;
    // The next slice, taken but not yet put in.
    std::wstring slice_;
    bool sliceTaken_ = false;
    bool writing_ = false;
    bool failed_ = false;
};
