#pragma once
#include "core/HostsList.h"
#include "core/ListDownload.h"
#include "core/Text.h"

// What the window's boxes and the command line say about a list and its fetch.
namespace SubscriptionTexts {

// Why a fetch brought no list.
Text failure(const ListDownload::Result& result);
// The downloaded text is no hosts text.
inline constexpr const char* notHostsText = "下载的内容不是hosts格式，已拒绝";
// How the list of profile `name` changed: lines added and removed, the first `shown` entries that send a
// name elsewhere, one a line, and how many more there are.
Text summary(const Text& name, const HostsList::Change& change, std::size_t shown = 10);
// An entry as "address name", in the ANSI code page.
Text entryText(const HostsList::Entry& entry);

} // namespace SubscriptionTexts
