#pragma once
#include "core/Text.h"

#include <array>

// Hosts texts and list entries compiled into the program, byte for byte (GBK, CR LF between lines, no
// line break after the last line).
namespace BuiltinTexts {

// The Windows XP sample hosts text: 732 bytes, 19 lines.
const Text& xpDefaultText();
// The ad-block and Google acceleration preset: 547 lines, 18,637 bytes.
const Text& adBlockPreset();
// The editor's text before anything is loaded: empty.
const Text& initialEditorText();
// The roles of the profile list's entries, by index alone: the two fixed ones, then one per profile.
namespace ListEntry {
constexpr int current = 0;
constexpr int preset = 1;
constexpr int firstProfile = 2;
} // namespace ListEntry

// The profile list's fixed entries: "当前" (the Current buffer) and "广告屏蔽+谷歌加速" (the preset).
const std::array<Text, ListEntry::firstProfile>& initialListItems();

} // namespace BuiltinTexts
