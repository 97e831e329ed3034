#pragma once
#include "core/DnsCache.h"
#include "core/ListDownload.h"
#include "core/Text.h"

#include <functional>
#include <optional>
#include <vector>

// The program run from a command line, for Task Scheduler, Group Policy, Intune, Ansible and the like: no
// window, one line of what was done or why not, and an exit code.
//   /update NAME [/accept-redirects]   fetches subscription NAME's list again and replaces its text
//   /apply NAME                        writes profile NAME (or the preset) to the system hosts file
// Both may be given; the update runs first. Switches may start with "/" or "-", in any letter case.
namespace CommandLineRun {

enum ExitCode : int {
    done = 0,
    wrongArguments = 2,
    noSuchProfile = 3,
    unreadable = 4,
    saveFailed = 5,
    downloadFailed = 6,
    redirectsRefused = 7,
};

struct Request {
    std::optional<WideText> update;
    std::optional<WideText> apply;
    bool acceptRedirects = false;
};
// None when the arguments are not a request: an unknown switch, a switch twice or without its name,
// /accept-redirects without /update, or nothing to do.
std::optional<Request> parse(const std::vector<WideText>& arguments);

struct Outcome {
    int exitCode = done;
    Text line; // in the ANSI code page, without a line break
};
// Runs the arguments (after the program's name) in the run directory. `flushResolverCache` runs after a
// successful save to the system, as the window's save does; `fetchLimits` bound a list's fetch.
Outcome run(
    const std::vector<WideText>& arguments,
    const std::function<void()>& flushResolverCache = [] { flushDnsCache(); },
    const ListDownload::Limits& fetchLimits = {});

} // namespace CommandLineRun
