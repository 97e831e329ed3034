#include "core/Subscription.h"

#include "core/TextEncoding.h"

#include <algorithm>
#include <cctype>

namespace Subscription {
namespace {

const std::wstring_view marker = L"# 订阅 ";

bool startsWithIgnoringCase(const Text& text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A host name, an IPv4 address or a bracketed IPv6 one, then an optional port.
bool isHostAndPort(std::string_view authority) {
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view inside = host.substr(1, close - 1);
        if (!std::all_of(inside.begin(), inside.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return false;
        const std::string_view rest = host.substr(close + 1);
        return rest.empty() || (rest.front() == ':' && isDigits(rest.substr(1)));
    }
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
        if (!isDigits(host.substr(colon + 1))) return false;
        host = host.substr(0, colon);
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    });
}

} // namespace

WideText firstLine(const Text& address) {
    // The address is printable ASCII (isAllowedAddress), the same in every code page.
    return WideText(marker) + WideText(address.begin(), address.end());
}

std::wstring_view head(std::wstring_view text) {
    return text.substr(0, std::min(text.find_first_of(L"\r\n"), text.size()));
}

std::wstring_view body(std::wstring_view text) {
    std::size_t at = head(text).size();
    if (at < text.size() && text[at] == L'\r') ++at;
    if (at < text.size() && text[at] == L'\n') ++at;
    return text.substr(at);
}

std::optional<Text> addressOf(std::wstring_view text) {
    std::wstring_view line = head(text);
    if (line.substr(0, marker.size()) != marker) return std::nullopt;
    line.remove_prefix(marker.size());
    while (!line.empty() && (line.front() == L' ' || line.front() == L'\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\t'))
        line.remove_suffix(1);
    Text address;
    for (wchar_t c : line) {
        if (c < 0x21 || c > 0x7E) return std::nullopt;
        address += static_cast<char>(c);
    }
    if (address.empty()) return std::nullopt;
    return address;
}

std::optional<Text> addressOf(const TextSource& text) {
    const std::size_t head = std::min<std::size_t>(text.size(), 4096);
    const WideText start = decodeText(text.data(), head, text.encoding);
    if (head < text.size() && start.find_first_of(L"\r\n") == WideText::npos) return std::nullopt;
    return addressOf(std::wstring_view(start));
}

bool isAllowedAddress(const Text& address, bool allowLoopbackHttp) {
    if (!std::all_of(address.begin(), address.end(), [](char c) { return c >= 0x21 && c <= 0x7E; }))
        return false;
    const std::string_view https = "https://";
    if (startsWithIgnoringCase(address, https)) {
        const std::string_view rest = std::string_view(address).substr(https.size());
        return isHostAndPort(rest.substr(0, rest.find_first_of("/?#")));
    }
    if (!allowLoopbackHttp) return false;
    // Exactly the loopback address, with at most a port: "http://127.0.0.1.example" or
    // "http://127.0.0.1@example" name another host.
    const std::string_view loopback = "http://127.0.0.1";
    if (!startsWithIgnoringCase(address, loopback)) return false;
    std::string_view rest = std::string_view(address).substr(loopback.size());
    const std::string_view port = rest.substr(0, rest.find('/'));
    return port.empty() || (port.front() == ':' && isDigits(port.substr(1)));
}

std::optional<Bytes> profileBytes(std::wstring_view firstLine, const TextSource& list) {
    const std::wstring_view lineBreak = mostCommonLineBreak(list.data(), list.size(), list.encoding);
    EncodedText head = encodeText(WideText(firstLine) + WideText(lineBreak), list.encoding);
    if (!head.everyCharacterHeld) return std::nullopt;
    const std::size_t mark = std::min(byteOrderMarkSize(list.encoding), list.size());
    Bytes bytes = std::move(head.bytes);
    bytes.insert(bytes.end(), list.data() + mark, list.data() + list.size());
    return bytes;
}

std::optional<List> readList(Bytes bytes) {
    if (isRefusedEncoding(bytes.data(), bytes.size())) return std::nullopt;
    List list{TextSource::detected(std::move(bytes)), WideText()};
    if (list.source.bytesAfterText() > 0) return std::nullopt;
    list.text = list.source.decoded();
    if (!HostsList::isHostsText(list.text)) return std::nullopt;
    return list;
}

std::optional<Update> update(const TextSource& profile, const List& list) {
    const WideText old = profile.decoded();
    std::optional<Bytes> bytes = profileBytes(head(old), list.source);
    if (!bytes) return std::nullopt;
    Update result{std::move(*bytes), HostsList::compare(body(old), list.text), false};
    result.unchanged = profile.size() == result.bytes.size() &&
                       std::equal(result.bytes.begin(), result.bytes.end(), profile.data());
    return result;
}

} // namespace Subscription
