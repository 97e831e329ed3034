#pragma once
#include "core/Text.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The entries of a hosts text as published lists hold them: a line is an address, then one or more names;
// "#" starts a comment, to the end of the line. Read from the editor's characters (every line break CR LF
// or as published).
namespace HostsList {

// One name and the address the text sends it to.
struct Entry {
    WideText address;
    WideText name;
    bool operator==(const Entry&) const = default;
};

// An IPv4 address in dotted decimal (four parts, 0 to 255) or an IPv6 address (RFC 4291 text form, with
// an optional "%zone").
bool isAddress(std::wstring_view text);
// 0.0.0.0, 127.0.0.0/8, "::" and "::1": a name sent there is blocked or stays on this machine.
bool keepsNameHere(std::wstring_view address);

// Whether `text` is a hosts text: every line blank, a comment, or an address followed by at least one
// name, and at least one such entry. An error page, a web page or a binary file is none.
bool isHostsText(std::wstring_view text);

// Every entry of `text` whose address is not one that keepsNameHere accepts, in the text's order.
std::vector<Entry> redirects(std::wstring_view text);

// How a list changed: its lines compared as a whole, a line moved counting as neither added nor removed;
// the entries of the new text that send a name elsewhere; and, of those, the ones the old text did not
// already have (a name compared without letter case).
struct Change {
    std::size_t added = 0;
    std::size_t removed = 0;
    std::vector<Entry> redirects;
    std::vector<Entry> newRedirects;
};
Change compare(std::wstring_view before, std::wstring_view after);

} // namespace HostsList
