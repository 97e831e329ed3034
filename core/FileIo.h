#pragma once
#include "core/Text.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

// The only code that touches the file system. No operation throws, retries, waits or shows anything:
// each reports failure in its result.
namespace FileIo {

// Attribute bits kept when read, and passed on when written (the directory bit is never written).
constexpr int readMask = 0x37;
constexpr int writeMask = 0x27;
// The attribute numbers the program writes itself.
constexpr int noAttributes = 0;
constexpr int systemAttribute = 0x04;

Bytes readAll(const Text& path);
// As readAll, but tells a source that cannot be opened and read whole (missing, a folder, locked, not a
// single file) from an existing empty file: false leaves `data` empty.
bool readWhole(const Text& path, Bytes& data);
// textFromBytes(readAll(path)), read straight into the text: a large file is held once, not twice.
Text readText(const Text& path);

// All or nothing: the data goes to a temporary file beside the target (writeTemporaryPath), which is
// flushed and then moved over the target in one step. On any failure the temporary file is removed and
// the target is left exactly as it was. An existing target that is read-only, hidden, system, a folder or
// held open by another process is refused.
bool writeAll(const Text& path, const Bytes& data);
// The same for bytes held elsewhere (a text being saved), without copying them first.
bool writeAll(const Text& path, const char* data, std::size_t size);
// The same for a file made of pieces, written one after another, without joining them first.
bool writeAll(const Text& path, std::span<const std::string_view> pieces);

// The one temporary file used while writing `path`: `path` followed by writeTemporarySuffix. A later
// write replaces a leftover of a killed one.
constexpr const char* writeTemporarySuffix = ".~saving";
Text writeTemporaryPath(const Text& path);
bool isWriteTemporaryName(const Text& name);

Text textFromBytes(const Bytes& data);
Bytes bytesFromText(const Text& text);

int getAttributes(const Text& path);
bool setAttributes(const Text& path, int value);
bool createDirectory(const Text& path);
// Creates an empty file only where none exists (CREATE_NEW): an existing file is never touched.
bool createNewFile(const Text& path);
bool deleteFile(const Text& path);
bool copyFile(const Text& source, const Text& destination);
void listFiles(const Text& pattern, const std::function<void(const Text& name)>& receiver);

namespace seam {
// The low-level write of writeAll, replaceable so that tests can make it fail midway. Returns whether the
// call succeeded and stores the count of bytes written.
using LowLevelWrite = bool (*)(void* file, const char* data, unsigned long size, unsigned long* written);
void setLowLevelWrite(LowLevelWrite write); // nullptr restores the real WriteFile
} // namespace seam

} // namespace FileIo
