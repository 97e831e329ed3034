#include "core/HostsList.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace HostsList {
namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\v' || c == L'\f';
}

// Calls `line` with each line of `text`, its break left out; a break is CR LF, LF or CR.
template <class Receiver> void forEachLine(std::wstring_view text, Receiver&& line) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos) end = text.size();
        line(text.substr(start, end - start));
        if (end < text.size() && text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ++end;
        start = end + 1;
    }
}

// The words of a line before its comment.
std::vector<std::wstring_view> wordsOf(std::wstring_view line) {
    line = line.substr(0, line.find(L'#'));
    std::vector<std::wstring_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        std::size_t end = at;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<std::array<unsigned, 4>> ipv4(std::wstring_view text) {
    std::array<unsigned, 4> parts{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != L'.') return std::nullopt;
            ++at;
        }
        std::size_t digits = 0;
        unsigned value = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[at] - L'0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
        parts[i] = value;
    }
    if (at != text.size()) return std::nullopt;
    return parts;
}

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The groups of a hex part ("1:2:3"), a dotted IPv4 address allowed last where `ipv4Last`.
std::optional<std::vector<unsigned>> hexGroups(std::wstring_view text, bool ipv4Last) {
    std::vector<unsigned> groups;
    if (text.empty()) return groups;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(L':', start);
        const std::wstring_view group =
            text.substr(start, end == std::wstring_view::npos ? end : end - start);
        if (end == std::wstring_view::npos && ipv4Last && group.find(L'.') != std::wstring_view::npos) {
            const auto v4 = ipv4(group);
            if (!v4) return std::nullopt;
            groups.push_back((*v4)[0] << 8 | (*v4)[1]);
            groups.push_back((*v4)[2] << 8 | (*v4)[3]);
            return groups;
        }
        if (group.empty() || group.size() > 4) return std::nullopt;
        unsigned value = 0;
        for (wchar_t c : group) {
            const int digit = hexDigit(c);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        groups.push_back(value);
        if (end == std::wstring_view::npos) return groups;
        start = end + 1;
    }
}

std::optional<std::array<unsigned, 8>> ipv6(std::wstring_view text) {
    const std::size_t zone = text.find(L'%');
    if (zone != std::wstring_view::npos) {
        if (zone + 1 == text.size()) return std::nullopt;
        text = text.substr(0, zone);
    }
    std::array<unsigned, 8> address{};
    const std::size_t gap = text.find(L"::");
    if (gap == std::wstring_view::npos) {
        const auto groups = hexGroups(text, true);
        if (!groups || groups->size() != 8) return std::nullopt;
        std::copy(groups->begin(), groups->end(), address.begin());
        return address;
    }
    if (text.find(L"::", gap + 1) != std::wstring_view::npos) return std::nullopt;
    const auto head = hexGroups(text.substr(0, gap), false);
    const auto tail = hexGroups(text.substr(gap + 2), true);
    if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
    std::copy(head->begin(), head->end(), address.begin());
    std::copy(tail->begin(), tail->end(), address.end() - static_cast<std::ptrdiff_t>(tail->size()));
    return address;
}

WideText lowered(std::wstring_view text) {
    WideText result(text);
    for (wchar_t& c : result)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return result;
}

// One key per name and the address it goes to.
WideText entryKey(const Entry& entry) {
    return lowered(entry.name) + L'\n' + lowered(entry.address);
}

template <class Receiver> void forEachRedirect(std::wstring_view text, Receiver&& receive) {
    forEachLine(text, [&](std::wstring_view line) {
        const std::vector<std::wstring_view> words = wordsOf(line);
        if (words.size() < 2 || !isAddress(words[0]) || keepsNameHere(words[0])) return;
        for (std::size_t i = 1; i < words.size(); ++i)
            receive(Entry{WideText(words[0]), WideText(words[i])});
    });
}

} // namespace

bool isAddress(std::wstring_view text) {
    return ipv4(text) || (text.find(L':') != std::wstring_view::npos && ipv6(text));
}

bool keepsNameHere(std::wstring_view address) {
    if (const auto v4 = ipv4(address)) return *v4 == std::array<unsigned, 4>{} || (*v4)[0] == 127;
    if (address.find(L'%') != std::wstring_view::npos) return false;
    const auto v6 = ipv6(address);
    if (!v6) return false;
    for (std::size_t i = 0; i < 7; ++i)
        if ((*v6)[i] != 0) return false;
    return (*v6)[7] <= 1;
}

bool isHostsText(std::wstring_view text) {
    bool valid = true;
    bool anyEntry = false;
    forEachLine(text, [&](std::wstring_view line) {
        if (!valid) return;
        const std::vector<std::wstring_view> words = wordsOf(line);
        if (words.empty()) return;
        valid = words.size() >= 2 && isAddress(words[0]);
        anyEntry = true;
    });
    return valid && anyEntry;
}

std::vector<Entry> redirects(std::wstring_view text) {
    std::vector<Entry> found;
    forEachRedirect(text, [&found](Entry entry) { found.push_back(std::move(entry)); });
    return found;
}

Change compare(std::wstring_view before, std::wstring_view after) {
    Change change;
    // Each line's count in the new text less its count in the old one.
    std::unordered_map<std::wstring_view, long long> balance;
    forEachLine(after, [&](std::wstring_view line) {
        if (!line.empty()) ++balance[line];
    });
    forEachLine(before, [&](std::wstring_view line) {
        if (!line.empty()) --balance[line];
    });
    for (const auto& [line, count] : balance) {
        if (count > 0) change.added += static_cast<std::size_t>(count);
        if (count < 0) change.removed += static_cast<std::size_t>(-count);
    }
    std::unordered_set<WideText> known;
    forEachRedirect(before, [&known](const Entry& entry) { known.insert(entryKey(entry)); });
    forEachRedirect(after, [&](Entry entry) {
        if (!known.count(entryKey(entry))) change.newRedirects.push_back(entry);
        change.redirects.push_back(std::move(entry));
    });
    return change;
}

} // namespace HostsList
