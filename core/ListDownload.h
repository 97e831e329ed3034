#pragma once
#include "core/Text.h"

#include <cstdint>
#include <functional>

// Fetches a published list over WinHTTP, which is loaded from the system folder on first use. Blocks
// until the list is in or the fetch has failed: call it from a worker, or where nothing waits on it.
namespace ListDownload {

// NotAllowed: not an address the program fetches from (Subscription::isAllowedAddress), nothing sent.
// Unreachable: no connection, a broken transfer, or no WinHTTP. HttpError: the server answered, but not
// with the list (`status`). TimedOut: no progress for the stall time. TooLarge: more than the largest.
enum class Outcome { Downloaded, NotAllowed, Unreachable, HttpError, TimedOut, TooLarge };

struct Result {
    Outcome outcome = Outcome::Unreachable;
    Bytes bytes; // the whole list when Downloaded, else empty
    unsigned long status = 0;
};

struct Limits {
    std::uint64_t largestBytes = std::uint64_t{64} << 20;
    unsigned long stallMs = 30000;
    // Plain http to 127.0.0.1 too (Subscription::isAllowedAddress): for the tests.
    bool allowLoopbackHttp = false;
};

// Bytes received so far, and the length the server announced (0 when it announced none).
using Progress = std::function<void(std::uint64_t received, std::uint64_t expected)>;

Result fetch(const Text& address, const Progress& progress = {}, const Limits& limits = {});

} // namespace ListDownload
