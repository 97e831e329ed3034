#include "win32/ListEntryFeed.h"

#include "core/Clock.h"

#include <algorithm>
#include <utility>

void ListEntryFeed::Sender::deliver(std::vector<Text> names) const {
    {
        const std::lock_guard<std::mutex> lock(inbox_->mutex);
        inbox_->names = std::move(names);
        inbox_->delivered = true;
    }
    PostMessageA(window_, deliveredMessage, 0, 0);
}

ListEntryFeed::ListEntryFeed(std::function<void(std::span<const Text>, bool)> take)
    : take_(std::move(take)) {}

ListEntryFeed::~ListEntryFeed() {
    stop();
}

void ListEntryFeed::onDelivered(HWND window) {
    if (running()) return; // the names are in hand already
    {
        const std::lock_guard<std::mutex> lock(inbox_->mutex);
        if (!inbox_->delivered) return;
        inbox_->delivered = false;
        names_ = std::move(inbox_->names);
        inbox_->names.clear();
    }
    next_ = 0;
    // The timer is identified by this object, which stops it before going away. Without one the names go
    // in at once: late rather than lost.
    window_ = window;
    if (!SetTimer(window, timerId(), USER_TIMER_MINIMUM, onTimer)) {
        window_ = nullptr;
        take_(names_, true);
        names_ = std::vector<Text>();
        return;
    }
    putInSlice();
}

void CALLBACK ListEntryFeed::onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto* self = reinterpret_cast<ListEntryFeed*>(id);
    if (self->running()) self->putInSlice();
}

void ListEntryFeed::putInSlice() {
    const double started = secondsNow();
    const std::size_t sliceEnd = std::min(names_.size(), next_ + sliceNames);
    // Handed on in small runs, so that the clock is read between them.
    constexpr std::size_t run = 32;
    do {
        const std::size_t end = std::min(sliceEnd, next_ + run);
        const std::span<const Text> names(names_.data() + next_, end - next_);
        next_ = end;
        if (next_ < names_.size()) {
            take_(names, false);
            continue;
        }
        stop();
        take_(names, true);
        names_ = std::vector<Text>();
        return;
    } while (next_ < sliceEnd && secondsNow() - started < sliceSeconds);
}

void ListEntryFeed::stop() {
    if (window_) KillTimer(window_, timerId());
    window_ = nullptr;
}
