#pragma once
#include "core/Text.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// Profile names on their way from the listing worker to the list. The worker hands its whole listing over
// at once and goes on; the UI thread puts the names in a slice at a time, driven by a timer as EditorFeed
// is, so that the window answers, takes input and paints while thousands go in.
class ListEntryFeed {
    struct Inbox {
        std::mutex mutex;
        std::vector<Text> names;
        bool delivered = false;
    };

  public:
    // Wakes the UI thread to take the delivered names. It carries nothing: from any sender it only takes
    // what the program itself has delivered.
    static constexpr UINT deliveredMessage = WM_APP + 1;
    // At most this many names go in between two messages, and no more once this many seconds have passed.
    static constexpr std::size_t sliceNames = 512;
    static constexpr double sliceSeconds = 0.020;

    // What a worker holds: the window handle as a value, taken when the worker starts, so that nothing the
    // UI thread clears is read; a post to a destroyed window just fails, and the names are lost.
    class Sender {
      public:
        // Hands over every name the listing found, once.
        void deliver(std::vector<Text> names) const;

      private:
        friend class ListEntryFeed;
        Sender(HWND window, std::shared_ptr<Inbox> inbox) : window_(window), inbox_(std::move(inbox)) {}
        HWND window_;
        std::shared_ptr<Inbox> inbox_;
    };

    // `take` hears the names on the UI thread, some at a time in the listing's order; `complete` with the
    // last of them (with none when the listing found nothing).
    explicit ListEntryFeed(std::function<void(std::span<const Text> names, bool complete)> take);
    ~ListEntryFeed();
    ListEntryFeed(const ListEntryFeed&) = delete;
    ListEntryFeed& operator=(const ListEntryFeed&) = delete;

    Sender sender(HWND window) const { return Sender(window, inbox_); }
    // deliveredMessage arrived at `window`: takes the delivered names and puts in the first slice.
    void onDelivered(HWND window);
    bool running() const { return window_ != nullptr; }

  private:
    static void CALLBACK onTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    void putInSlice();
    void stop();
    UINT_PTR timerId() const { return reinterpret_cast<UINT_PTR>(this); }

    std::function<void(std::span<const Text>, bool)> take_;
    const std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    HWND window_ = nullptr;
    std::vector<Text> names_;
    std::size_t next_ = 0;
};
