/*
 * Fetches lists from a small HTTP server on the loopback address and checks the outcome, status
 * and bytes that come back. The first test walks a table of good, failing and refused addresses
 * under tight limits; the second follows the progress callback through a larger download. Plain
 * HTTP to the server is refused unless allowLoopbackHttp is set, so both tests set it.
 */
#include "core/ListDownload.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ListDownload::Outcome;

TEST(ListDownload, BringsTheListWholeOrSaysWhyNot) {
    LoopbackHttpServer server;
    const Text list = "0.0.0.0 a.example\n0.0.0.0 b.example\n";
    server.serve("/list", list);
    server.serve("/big", std::string(2000, 'x'));
    server.serveAnnouncing("/announced-big", "x", 5000);
    // Only 18 of the 400 announced bytes arrive, which counts as Unreachable although the status
    // was 200.
    server.serveAnnouncing("/cut-short", "0.0.0.0 a.example\n", 400);
    server.serveStalling("/stalls", "0.0.0.0 a");
    const ListDownload::Limits limits{1000, 1500, true};

    struct Case {
        Text address;
        Outcome outcome;
        unsigned long status;
    };
    const Case cases[] = {
        {server.base() + "/list", Outcome::Downloaded, 200},
        {server.base() + "/list#fragment", Outcome::Downloaded, 200},
        {server.base() + "/missing", Outcome::HttpError, 404},
        {server.base() + "/big", Outcome::TooLarge, 200},
        {server.base() + "/announced-big", Outcome::TooLarge, 200},
        {server.base() + "/cut-short", Outcome::Unreachable, 200},
        {server.base() + "/stalls", Outcome::TimedOut, 200},
        {LoopbackHttpServer::deadBase() + "/list", Outcome::Unreachable, 0},
        {"http://127.0.0.2/list", Outcome::NotAllowed, 0},
        {server.base() + "/list#without the tests' allowance", Outcome::NotAllowed, 0},
        {"ftp://127.0.0.1/list", Outcome::NotAllowed, 0},
    };
    for (const Case& c : cases) {
        ListDownload::Limits asked = limits;
        // The fragment doubles as a switch: the one address containing "without" is asked without
        // the allowance and must be refused before any status arrives.
        asked.allowLoopbackHttp = c.address.find("without") == Text::npos;
        const ListDownload::Result result = ListDownload::fetch(c.address, {}, asked);
        EXPECT_EQ(result.outcome, c.outcome) << c.address;
        EXPECT_EQ(result.status, c.status) << c.address;
        if (c.outcome == Outcome::Downloaded)
            EXPECT_EQ(Text(result.bytes.begin(), result.bytes.end()), list) << c.address;
        else
            EXPECT_TRUE(result.bytes.empty()) << c.address;
    }
}

TEST(ListDownload, ReportsItsProgressUpToTheAnnouncedLength) {
    LoopbackHttpServer server;
    const Text list(300000, '#');
    server.serve("/list", list);
    std::uint64_t last = 0, announced = 0;
    int calls = 0;
    ListDownload::Limits limits;
    limits.allowLoopbackHttp = true;
    const auto progress = [&](std::uint64_t received, std::uint64_t expected) {
        // Strictly greater, starting from 0: a call that brings no new bytes fails the test.
        EXPECT_GT(received, last);
        last = received;
        announced = expected;
        ++calls;
    };
    const ListDownload::Result result = ListDownload::fetch(server.base() + "/list", progress, limits);
    EXPECT_EQ(result.outcome, Outcome::Downloaded);
    EXPECT_EQ(last, list.size());
    EXPECT_EQ(announced, list.size());
    // A single call at the end would pass the checks above.
    EXPECT_GT(calls, 1);
}

} // namespace
