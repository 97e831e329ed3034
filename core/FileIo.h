#pragma once
#include "core/Text.h"
#include "core/TextSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// The only code that touches the file system. No operation throws or shows anything: each reports
// failure in its result. Only the replacing writers wait, and only out a brief lock (see below).
namespace FileIo {

// Attribute bits kept when read, and passed on when written (the directory bit is never written).
constexpr int readMask = 0x37;
constexpr int writeMask = 0x27;
// The attribute numbers the program writes itself.
constexpr int noAttributes = 0;
constexpr int systemAttribute = 0x04;

// Missing: nothing there (no such file or folder). Unreadable: something there that cannot be read whole
// (a folder, locked, no access, too large for memory).
enum class ReadResult { Read, Missing, Unreadable };

// A file read whole as a text: its bytes, in the encoding detected in them. A file in an encoding the
// program refuses is Unreadable. The source holds no bytes unless Read.
struct TextRead {
    ReadResult result = ReadResult::Missing;
    TextSource source;
};
TextRead readText(const Text& path);
// readText for a name that another process handed over (a drop): only a file on a local disk. The name
// must be a full path on a drive ("X:\..."), so a share, a device or a pipe ("\\...") is never opened; a
// pipe server behind the name can only identify this process, never act as it; whatever is opened must
// be a disk file. A name it refuses is Unreadable.
TextRead readDroppedText(const Text& path);

// A file's bytes as they are, whatever they hold, for keeping them unchanged; empty unless Read.
struct BytesRead {
    ReadResult result = ReadResult::Missing;
    Bytes bytes;
};
BytesRead readBytes(const Text& path);

// Whether a file of `fileSize` bytes is read whole into a buffer that can hold at most `largestBuffer`
// bytes (its max_size). Decided before allocating: a file it refuses is unreadable, never a crash.
bool wholeFileFits(std::uint64_t fileSize, std::uint64_t largestBuffer);

// Whether a writer, a create or a delete may reach its place through a link: a symbolic link, a junction
// or mount point, or a second name of a file (hard link).
// Followed: the path is resolved as the system resolves it; for places only administrators can change
// (the system hosts file).
// Refused: for a folder that its user can change (the profiles), where a link put in place of the folder
// or of a file would turn the elevated program's write or delete to a file of the linker's choice. The
// folder holding the place is opened as itself and held, so that it cannot be renamed or replaced, until
// the operation ends; the file is opened as itself. A folder that is a reparse point, and a file that is
// one or has more than one name, are refused.
enum class Links { Followed, Refused };

// The rule of Links::Refused for what is found at a place opened as itself: its attributes and count of
// names as GetFileInformationByHandle reports them.
enum class PlaceKind { Folder, File };
bool isPlainPlace(PlaceKind kind, unsigned long attributes, unsigned long links);
// Whether `path` is a folder by that rule (a plain folder, not a link to one).
bool isPlainFolder(const Text& path);

// All or nothing: the data goes to a temporary file beside the target (writeTemporaryPath), which is
// flushed and then moved over the target in one step. On any failure the temporary file is removed and
// the target is left exactly as it was. An existing target that is read-only, hidden, system, a folder or
// held open by another process is refused, and so is a path the ANSI calls cannot name (a missing
// folder, too long), which no reader could open. The move replaces the target's name: a link found there
// is replaced itself, never written through.
bool writeAll(const Text& path, const Bytes& data, Links links = Links::Followed);
// The same for a file made of pieces, written one after another, without joining them first.
bool writeAll(const Text& path, std::span<const std::string_view> pieces, Links links = Links::Followed);
// The same with the content of the file `source`, streamed: a source that cannot be opened or read to
// its end, or that is the target itself, leaves the target as it was.
bool replaceByCopy(const Text& source, const Text& target, Links links = Links::Followed);

// The one temporary file used while writing `path`: `path` followed by writeTemporarySuffix. A later
// write removes a leftover of a killed one, opened as itself (a link left there is removed, not
// followed), and creates its own where nothing is (CREATE_NEW).
constexpr const char* writeTemporarySuffix = ".~saving";
Text writeTemporaryPath(const Text& path);
// Compared as Windows compares file names: letter case and trailing dots and spaces ignored.
bool isWriteTemporaryName(const Text& name);

// Scanners, indexers and the DNS client open a file for a moment after it changes. The exclusive open
// that stands for the replace, and the replace itself, wait such a lock out: after each refusal that
// isBriefLockError accepts they wait the next of briefLockWaitsMs and try again.
enum class LockedStep { ExclusiveOpen, Replace };
bool isBriefLockError(LockedStep step, unsigned long error);
constexpr unsigned long briefLockWaitsMs[] = {25, 50, 75, 100, 125, 150, 175, 200};

int getAttributes(const Text& path);
bool setAttributes(const Text& path, int value);
bool createDirectory(const Text& path);
// Creates an empty file only where nothing exists (CREATE_NEW): an existing file, or a link, is never
// touched or followed.
bool createNewFile(const Text& path, Links links = Links::Followed);
bool deleteFile(const Text& path, Links links = Links::Followed);
void listFiles(const Text& pattern, const std::function<void(const Text& name)>& receiver);

namespace seam {
// The low-level write of the writers, replaceable so that tests can make it fail midway. Returns whether
// the call succeeded and stores the count of bytes written.
using LowLevelWrite = bool (*)(void* file, const char* data, unsigned long size, unsigned long* written);
void setLowLevelWrite(LowLevelWrite write); // nullptr restores the real WriteFile
// What is found at a place opened as itself (attributes and count of names), replaceable so that tests
// can show a reparse point where the file system at hand cannot make one. `path` names the place as the
// caller gave it (the folder: the path up to its last backslash). Returns whether the query succeeded.
using PlaceQuery = bool (*)(const Text& path, void* handle, unsigned long* attributes, unsigned long* links);
void setPlaceQuery(PlaceQuery query); // nullptr restores GetFileInformationByHandle
} // namespace seam

} // namespace FileIo
