#include "core/ListDownload.h"

#include "core/Subscription.h"
#include "core/SystemLibraries.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <new>
#include <vector>

namespace ListDownload {
namespace {

// The WinHTTP functions used here, bound at run time: a program that never fetches a list maps no
// WinHTTP. Once loaded it stays: WinHTTP's own threads may still run in it after a handle is closed.
struct WinHttp {
    HMODULE module = loadSystemLibrary("winhttp.dll");
    decltype(&WinHttpCrackUrl) crackUrl =
        systemFunction<decltype(&WinHttpCrackUrl)>(module, "WinHttpCrackUrl");
    decltype(&WinHttpOpen) open = systemFunction<decltype(&WinHttpOpen)>(module, "WinHttpOpen");
    decltype(&WinHttpSetTimeouts) setTimeouts =
        systemFunction<decltype(&WinHttpSetTimeouts)>(module, "WinHttpSetTimeouts");
    decltype(&WinHttpSetOption) setOption =
        systemFunction<decltype(&WinHttpSetOption)>(module, "WinHttpSetOption");
    decltype(&WinHttpConnect) connect = systemFunction<decltype(&WinHttpConnect)>(module, "WinHttpConnect");
    decltype(&WinHttpOpenRequest) openRequest =
        systemFunction<decltype(&WinHttpOpenRequest)>(module, "WinHttpOpenRequest");
    decltype(&WinHttpSendRequest) sendRequest =
        systemFunction<decltype(&WinHttpSendRequest)>(module, "WinHttpSendRequest");
    decltype(&WinHttpReceiveResponse) receiveResponse =
        systemFunction<decltype(&WinHttpReceiveResponse)>(module, "WinHttpReceiveResponse");
    decltype(&WinHttpQueryHeaders) queryHeaders =
        systemFunction<decltype(&WinHttpQueryHeaders)>(module, "WinHttpQueryHeaders");
    decltype(&WinHttpReadData) readData =
        systemFunction<decltype(&WinHttpReadData)>(module, "WinHttpReadData");
    decltype(&WinHttpCloseHandle) closeHandle =
        systemFunction<decltype(&WinHttpCloseHandle)>(module, "WinHttpCloseHandle");

    bool loaded() const {
        return crackUrl && open && setTimeouts && setOption && connect && openRequest && sendRequest &&
               receiveResponse && queryHeaders && readData && closeHandle;
    }
};

// A WinHTTP handle, closed with its owner.
class Handle {
  public:
    Handle(const WinHttp& api, HINTERNET handle) : api_(api), handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_) api_.closeHandle(handle_);
    }
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

  private:
    const WinHttp& api_;
    HINTERNET handle_;
};

// A call that failed after waiting out the stall time timed out, whatever error it gives for it (Wine's
// WinHTTP does not say ERROR_WINHTTP_TIMEOUT for a read that waited in vain).
Outcome failureOfCallSince(ULONGLONG started, const Limits& limits) {
    // The tick count moves in steps of up to 16 ms, and WinHTTP's own timer is not this clock.
    if (GetLastError() == ERROR_WINHTTP_TIMEOUT || GetTickCount64() - started + 100 >= limits.stallMs)
        return Outcome::TimedOut;
    return Outcome::Unreachable;
}

// The Content-Length the server sent; 0 when it sent none that reads as a number.
std::uint64_t announcedLength(const WinHttp& api, HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!api.queryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                          WINHTTP_NO_HEADER_INDEX))
        return 0;
    std::uint64_t length = 0;
    for (const wchar_t* c = text; *c; ++c) {
        if (*c < L'0' || *c > L'9' || length > (UINT64_MAX - 9) / 10) return 0;
        length = length * 10 + static_cast<std::uint64_t>(*c - L'0');
    }
    return length;
}

} // namespace

Result fetch(const Text& address, const Progress& progress, const Limits& limits) {
    if (!Subscription::isAllowedAddress(address, limits.allowLoopbackHttp))
        return {Outcome::NotAllowed, {}, 0};
    static const WinHttp api;
    if (!api.loaded()) return {};

    // The address is printable ASCII, the same in every code page.
    const WideText url(address.begin(), address.end());
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!api.crackUrl(url.c_str(), 0, 0, &parts) || !parts.lpszHostName) return {Outcome::NotAllowed, {}, 0};
    const WideText host(parts.lpszHostName, parts.dwHostNameLength);
    WideText path = parts.lpszUrlPath ? WideText(parts.lpszUrlPath, parts.dwUrlPathLength) : WideText();
    if (parts.lpszExtraInfo) path += WideText(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    path = path.substr(0, path.find(L'#')); // a fragment is the reader's, never sent
    if (path.empty()) path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    const Handle session(api, api.open(L"Quillane", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return {};
    const int stall = static_cast<int>(std::min<unsigned long>(limits.stallMs, 0x7FFFFFFF));
    api.setTimeouts(session.get(), stall, stall, stall, stall);
    // A redirect may not leave https; and TLS 1.2, which the list hosts ask for, where the system has it
    // but does not offer it by itself (Windows 7). Where the option is unknown, the defaults stand.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    api.setOption(session.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 |
                      WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    api.setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);

    const Handle connection(api, api.connect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) return {};
    const Handle request(api, api.openRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              WINHTTP_FLAG_REFRESH | (secure ? WINHTTP_FLAG_SECURE : 0)));
    if (!request) return {};
    const ULONGLONG sent = GetTickCount64();
    if (!api.sendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !api.receiveResponse(request.get(), nullptr))
        return {failureOfCallSince(sent, limits), {}, 0};

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!api.queryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    if (status != 200) return {Outcome::HttpError, {}, status};
    const std::uint64_t expected = announcedLength(api, request.get());
    if (expected > limits.largestBytes) return {Outcome::TooLarge, {}, status};

    Result result{Outcome::Downloaded, {}, status};
    try {
        if (expected > 0) result.bytes.reserve(static_cast<std::size_t>(expected));
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            DWORD got = 0;
            const ULONGLONG asked = GetTickCount64();
            if (!api.readData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got))
                return {failureOfCallSince(asked, limits), {}, status};
            if (got == 0) break;
            if (result.bytes.size() + got > limits.largestBytes) return {Outcome::TooLarge, {}, status};
            result.bytes.insert(result.bytes.end(), buffer.data(), buffer.data() + got);
            if (progress) progress(result.bytes.size(), expected);
        }
    } catch (const std::bad_alloc&) {
        return {Outcome::TooLarge, {}, status};
    }
    // A transfer cut short is no list.
    if (expected > 0 && result.bytes.size() != expected) return {Outcome::Unreachable, {}, status};
    return result;
}

} // namespace ListDownload
