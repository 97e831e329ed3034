#pragma once
#include "core/Text.h"

#include <span>
#include <string_view>

// Before a save to the system replaces the hosts file, the bytes it replaces are kept as a profile, so
// that the user's own entries can be had back: select that profile, then save it to the system.
namespace SystemHostsBackup {

constexpr const char* profileName = "保存前的系统hosts";

// NotNeeded: no file there, or it already holds exactly the bytes being saved. Created / Replaced: the
// profile now holds the old bytes, newly made (the list needs the entry) or over the previous ones.
// Failed: the old bytes could not be read or kept; the profile, if any, is as it was.
enum class KeepOutcome { NotNeeded, Created, Replaced, Failed };

// Keeps the current bytes of the system hosts file (at its write path) as the profile profileName when
// they differ from the bytes being saved, `pieces` one after another, all or nothing. Whatever the
// outcome, the save itself is to go on.
KeepOutcome keepReplacedBytes(std::span<const std::string_view> pieces);

} // namespace SystemHostsBackup
