#pragma once
#include "core/HostsList.h"
#include "core/Text.h"
#include "core/TextSource.h"

#include <optional>
#include <string_view>

// A profile that follows a published list. Its first line names the list's address ("# 订阅 " and the
// address); that line is the only record of the subscription, and the user may read and edit it.
namespace Subscription {

// The first line of a subscription to `address`, without its line break.
WideText firstLine(const Text& address);
// The address that the first line of `text` names; none when that line is no subscription line.
std::optional<Text> addressOf(std::wstring_view text);
// The same for a file's text, decoding no more of it than a first line needs: a profile of many megabytes
// is asked at each right click. A first line longer than 4 KB is no subscription line.
std::optional<Text> addressOf(const TextSource& text);
// The text after the first line and its line break.
std::wstring_view body(std::wstring_view text);
// The first line of `text`, without its line break.
std::wstring_view head(std::wstring_view text);

// https only: a host, then an optional port and path, in printable ASCII and without a user part. With
// `allowLoopbackHttp`, which only the tests and their build of the program give, also plain http to
// 127.0.0.1, where the tests' own server listens.
bool isAllowedAddress(const Text& address, bool allowLoopbackHttp);

// The profile's bytes: `firstLine` in the list's encoding, with the line break the list uses most, then
// the list's bytes exactly as published (its byte order mark first). None when the list's encoding
// cannot hold the first line.
std::optional<Bytes> profileBytes(std::wstring_view firstLine, const TextSource& list);

// A downloaded list as a text: its bytes, in the encoding detected in them, and its characters.
struct List {
    TextSource source;
    WideText text;
};
// None when the bytes are no hosts text (HostsList::isHostsText): an encoding the program refuses, a zero
// byte, or lines that are no entries.
std::optional<List> readList(Bytes bytes);

// What an update of the subscription profile `profile` to `list` writes: the profile's first line as it
// stands, then the list (profileBytes); and how the list changed against the profile's text after that
// line. None when the list's encoding cannot hold the first line.
struct Update {
    Bytes bytes;
    HostsList::Change change;
    // The profile holds these bytes already.
    bool unchanged = false;
};
std::optional<Update> update(const TextSource& profile, const List& list);

} // namespace Subscription
