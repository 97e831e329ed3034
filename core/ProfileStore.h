#pragma once
#include "core/FileIo.h"
#include "core/Text.h"

#include <span>
#include <string_view>
#include <vector>

enum class ImportOutcome { Copied, CopyFailedAfterCreatingFolder, FolderCreationFailed };
enum class CreateOutcome { Created, AlreadyExists, Failed };

// The user's own hosts profiles: one plain file per profile in the folder "diy" beside the executable,
// named by the profile. No state, no index file: the folder listing is the record.
// The folder is its user's to change while the program runs elevated: every create, write and delete
// there refuses links (FileIo::Links::Refused), so a folder or profile that is a link, or a profile with a
// second name, fails as a locked one does, and nothing outside the folder is touched.
namespace ProfileStore {

// A profile name is one plain file name inside the profile folder: valid text in the ANSI code page, not
// empty, no "\", "/" or ":" once converted (so a GBK trail byte 0x5C is no separator), not made only of
// dots and spaces, and not a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension).
// Every operation refuses other names before touching any file.
bool isPlainName(const Text& name);

// Every file name in the folder, in the order the file system gives them.
std::vector<Text> list();
// Makes sure the folder exists and creates an empty profile; an existing profile is left as it is.
CreateOutcome create(const Text& name);
// Whether something stands under that name in the folder (a refused name never does).
bool exists(const Text& name);
// A new profile holding `bytes`, written all or nothing; the folder is made when missing. An existing
// profile of that name is left as it is.
CreateOutcome createWith(const Text& name, const Bytes& bytes);
// The profile's bytes and their encoding; a refused name reads as a missing profile.
FileIo::TextRead read(const Text& name);
// Replaces the profile's content all or nothing with the pieces, one after another; the folder is not
// created. False when the profile kept its old content (or stayed missing): locked, read-only, hidden, no
// folder, a path too long.
bool write(const Text& name, std::span<const std::string_view> pieces);
bool remove(const Text& name);
// All or nothing, as write; an existing profile that is read-only, hidden, system or locked is kept.
ImportOutcome importCopy(const Text& sourcePath, const Text& name);

} // namespace ProfileStore
