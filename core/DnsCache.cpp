#include "core/DnsCache.h"

#include "core/SystemLibraries.h"

#include <windows.h>

bool flushDnsCache() {
    // Not in any SDK header: dnsapi.dll has exported it since Windows 2000, and it is loaded only here.
    using FlushFn = BOOL(WINAPI*)();
    HMODULE dnsapi = loadSystemLibrary("dnsapi.dll");
    if (!dnsapi) return false;
    const auto flush = systemFunction<FlushFn>(dnsapi, "DnsFlushResolverCache");
    const bool flushed = flush && flush();
    FreeLibrary(dnsapi);
    return flushed;
}
