#pragma once
#include "core/ListDownload.h"
#include "core/Text.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// One published list fetched at a time, on a worker, while the window stays live. The worker tells the
// window of its progress and of its end by posting `message`, which carries nothing: any process may post
// it, and the window reads only this object's own state.
class ListFetch {
  public:
    static constexpr UINT message = WM_APP + 3;
    // Asks again for the end of a fetch that could not be handed on yet (a box was up).
    static constexpr UINT_PTR retryTimer = 0x4C46;
    using Done = std::function<void(ListDownload::Result)>;

    // False, with nothing started, while a fetch runs.
    bool start(HWND window, const Text& address, const ListDownload::Limits& limits, Done done);
    bool running() const { return state_ != nullptr; }
    bool finished() const { return state_ && state_->finished.load(std::memory_order_acquire); }
    // "正在下载" and how far it got.
    Text progressText() const;
    // The result of a finished fetch and what it goes to; no fetch runs afterwards.
    std::pair<ListDownload::Result, Done> take();

  private:
    struct State {
        std::atomic<std::uint64_t> received{0};
        std::atomic<std::uint64_t> expected{0};
        std::atomic<bool> finished{false};
        ListDownload::Result result; // written by the worker before `finished`
    };
    std::shared_ptr<State> state_;
    Done done_;
};
