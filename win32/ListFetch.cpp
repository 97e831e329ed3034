#include "win32/ListFetch.h"

#include "core/Worker.h"

#include <string>

bool ListFetch::start(HWND window, const Text& address, const ListDownload::Limits& limits, Done done) {
    if (state_) return false;
    state_ = std::make_shared<State>();
    done_ = std::move(done);
    startWorker([state = state_, window, address, limits] {
        std::uint64_t told = 0;
        const auto progress = [&](std::uint64_t received, std::uint64_t expected) {
            state->received.store(received);
            state->expected.store(expected);
            // A word every 256 KB is enough for the caption.
            if (received - told >= 256 * 1024) {
                told = received;
                PostMessageA(window, message, 0, 0);
            }
        };
        state->result = ListDownload::fetch(address, progress, limits);
        state->finished.store(true, std::memory_order_release);
        PostMessageA(window, message, 0, 0);
    });
    return true;
}

Text ListFetch::progressText() const {
    if (!state_) return Text();
    const std::uint64_t received = state_->received.load();
    const std::uint64_t expected = state_->expected.load();
    if (expected > 0) return "正在下载 " + std::to_string(received * 100 / expected) + "%";
    return "正在下载 " + std::to_string(received / 1024) + "KB";
}

std::pair<ListDownload::Result, ListFetch::Done> ListFetch::take() {
    std::pair<ListDownload::Result, Done> taken{std::move(state_->result), std::move(done_)};
    state_.reset();
    done_ = nullptr;
    return taken;
}
