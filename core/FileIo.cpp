#include "core/FileIo.h"

#include "core/AnsiText.h"
#include "core/Handles.h"
#include "core/TextEncoding.h"
#include "core/WidePath.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace FileIo {
namespace {

bool realWrite(void* file, const char* data, unsigned long size, unsigned long* written) {
    DWORD done = 0;
    const BOOL ok = WriteFile(static_cast<HANDLE>(file), data, size, &done, nullptr);
    *written = done;
    return ok != FALSE;
}

seam::LowLevelWrite lowLevelWrite = realWrite;

bool realPlaceQuery(const Text&, void* handle, unsigned long* attributes, unsigned long* links) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &information)) return false;
    *attributes = information.dwFileAttributes;
    *links = information.nNumberOfLinks;
    return true;
}

seam::PlaceQuery placeQuery = realPlaceQuery;

constexpr DWORD refusedTargetAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

// A file of 2 GiB or more is never read: the editor and the 32-bit build count in signed 32 bits.
constexpr std::uint64_t largestReadableFile = 0x7FFFFFFF;

} // namespace

namespace seam {
void setLowLevelWrite(LowLevelWrite write) {
    lowLevelWrite = write ? write : realWrite;
}
void setPlaceQuery(PlaceQuery query) {
    placeQuery = query ? query : realPlaceQuery;
}
} // namespace seam

bool wholeFileFits(std::uint64_t fileSize, std::uint64_t largestBuffer) {
    return fileSize <= largestReadableFile && fileSize <= largestBuffer;
}

namespace {

bool isDrivePath(const Text& path) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return path.size() >= 3 && letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// The whole file in one buffer; with `localDiskOnly`, as readDroppedText.
BytesRead readWhole(const Text& path, bool localDiskOnly) {
    BytesRead read;
    if (path.empty()) return read;
    read.result = ReadResult::Unreadable;
    if (localDiskOnly && !isDrivePath(path)) return read;
    const DWORD flags = localDiskOnly
                            ? FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION
                            : FILE_ATTRIBUTE_NORMAL;
    UniqueHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) read.result = ReadResult::Missing;
        return read;
    }
    // A drive path can still name a device ("C:\x\NUL").
    if (localDiskOnly && GetFileType(file.get()) != FILE_TYPE_DISK) return read;
    Bytes& data = read.bytes;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        !wholeFileFits(static_cast<std::uint64_t>(size.QuadPart), data.max_size()))
        return read;
    try {
        data.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return read;
    } catch (const std::length_error&) {
        return read;
    }
    // Read until the size is reached; a file that shrinks meanwhile gives the bytes actually read.
    std::size_t total = 0;
    while (total < data.size()) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(data.size() - total);
        if (!ReadFile(file.get(), data.data() + total, wanted, &got, nullptr)) {
            Bytes().swap(data);
            return read;
        }
        if (got == 0) break;
        total += got;
    }
    data.resize(total);
    read.result = ReadResult::Read;
    return read;
}

TextRead asText(BytesRead read) {
    if (read.result == ReadResult::Read && isRefusedEncoding(read.bytes.data(), read.bytes.size())) {
        read.result = ReadResult::Unreadable;
        Bytes().swap(read.bytes);
    }
    return {read.result, TextSource::detected(std::move(read.bytes))};
}

} // namespace

TextRead readText(const Text& path) {
    return asText(readWhole(path, false));
}

TextRead readDroppedText(const Text& path) {
    return asText(readWhole(path, true));
}

BytesRead readBytes(const Text& path) {
    return readWhole(path, false);
}

Text writeTemporaryPath(const Text& path) {
    return path + writeTemporarySuffix;
}

bool isWriteTemporaryName(const Text& name) {
    // Windows drops trailing dots and spaces from a name, and compares names through its uppercase table,
    // which CompareStringOrdinal uses when told to ignore case.
    std::wstring wide = wideFromAnsi(name);
    while (!wide.empty() && (wide.back() == L'.' || wide.back() == L' '))
        wide.pop_back();
    const std::wstring suffix = wideFromAnsi(writeTemporarySuffix);
    return wide.size() >= suffix.size() &&
           CompareStringOrdinal(wide.data() + (wide.size() - suffix.size()), static_cast<int>(suffix.size()),
                                suffix.data(), static_cast<int>(suffix.size()), TRUE) == CSTR_EQUAL;
}

bool isBriefLockError(LockedStep step, unsigned long error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return true;
    case ERROR_ACCESS_DENIED:
        // A replace is refused this way while another handle on the target is open or closing.
        return step == LockedStep::Replace;
    default:
        return false;
    }
}

bool isPlainPlace(PlaceKind kind, unsigned long attributes, unsigned long links) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder has no second name; a file with one could be written or changed through the other.
    return kind == PlaceKind::Folder ? folder : !folder && links == 1;
}

namespace {

bool isPlainAt(PlaceKind kind, const Text& path, HANDLE handle) {
    unsigned long attributes = 0;
    unsigned long links = 0;
    return placeQuery(path, handle, &attributes, &links) && isPlainPlace(kind, attributes, links);
}

// The folder opened as itself and held without delete sharing: while the handle lives, nobody can rename
// it or put a link in its place, so a path through it keeps naming a file in this very folder. None when
// it is missing, a link, or no folder.
UniqueHandle heldPlainFolder(const Text& folder) {
    UniqueHandle handle(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (handle && !isPlainAt(PlaceKind::Folder, folder, handle.get())) handle.reset();
    return handle;
}

// The folder of a file's path: everything before its last backslash (a drive's root keeps its own).
Text folderOf(const Text& path) {
    const std::size_t slash = findLastBackslash(path);
    if (slash == Text::npos) return Text();
    return path.substr(0, slash > 0 && path[slash - 1] == ':' ? slash + 1 : slash);
}

UniqueHandle heldFolderOf(const Text& path) {
    const Text folder = folderOf(path);
    return folder.empty() ? UniqueHandle() : heldPlainFolder(folder);
}

bool deleteOpened(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

// A temporary file left by a killed write, opened as itself: a link left there is removed, not followed,
// and only a file of its own (one name) has its attributes cleared first, since a leftover may be read-only.
void removeLeftover(const Text& path, const std::wstring& temporary) {
    UniqueHandle leftover(CreateFileW(temporary.c_str(),
                                      DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!leftover) return;
    if (isPlainAt(PlaceKind::File, writeTemporaryPath(path), leftover.get())) {
        FILE_BASIC_INFO basic{}; // zero times: left as they are
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(leftover.get(), FileBasicInfo, &basic, sizeof(basic));
    }
    deleteOpened(leftover.get()); // if this fails, the create below fails and the write with it
}

// Tries `attempt` (which leaves the reason of a failure in GetLastError) until it succeeds, fails for
// another reason, or the waits are used up.
template <class Attempt> bool waitingOutBriefLocks(LockedStep step, Attempt attempt) {
    for (const unsigned long wait : briefLockWaitsMs) {
        if (attempt()) return true;
        if (!isBriefLockError(step, GetLastError())) return false;
        Sleep(wait);
    }
    return attempt();
}

bool writeBytes(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const unsigned long piece = static_cast<unsigned long>(std::min<std::size_t>(size, 0x40000000));
        unsigned long done = 0;
        if (!lowLevelWrite(file, data, piece, &done) || done != piece) return false;
        data += piece;
        size -= piece;
    }
    return true;
}

bool copyContent(HANDLE source, HANDLE target) {
    constexpr DWORD chunk = 1 << 20;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunk]);
    if (!buffer) return false;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source, buffer.get(), chunk, &got, nullptr)) return false;
        if (got == 0) return true;
        if (!writeBytes(target, buffer.get(), got)) return false;
    }
}

// The machinery of every replacing writer: `fill` writes the new content into the open temporary file.
bool replaceThroughTemporary(const Text& path, Links links, const std::function<bool(HANDLE)>& fill) {
    if (path.empty()) return false;
    const bool refuseLinks = links == Links::Refused;
    // Held to the end, through the move.
    UniqueHandle folder;
    if (refuseLinks && !(folder = heldFolderOf(path))) return false;

    // The target is judged by the ANSI call its readers use: a path they cannot name is refused here, so
    // nothing is written that could not be read back. Windows refuses to truncate a read-only, hidden or
    // system file; Wine does not, and a move would replace it anyway, so that rule is checked here too.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!targetExists && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    if (targetExists && (attributes & refusedTargetAttributes)) return false;

    // A target that another process holds open must stay as it is: the exclusive open that the replace
    // stands for has to be possible. It is held while the new content is written, so that a source that
    // is the target itself cannot be opened; it is let go just before the replace.
    // Opened as itself where links are refused, and judged as such.
    UniqueHandle probe;
    const DWORD probeFlags = FILE_ATTRIBUTE_NORMAL | (refuseLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    if (targetExists && !waitingOutBriefLocks(LockedStep::ExclusiveOpen, [&] {
            probe.reset(
                CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, probeFlags, nullptr));
            return static_cast<bool>(probe);
        }))
        return false;
    if (targetExists && refuseLinks && !isPlainAt(PlaceKind::File, path, probe.get())) return false;

    // The temporary file's path is longer than the target's: wide calls reach it where ANSI ones cannot.
    const std::wstring temporary = extendedLengthPath(wideFromAnsi(writeTemporaryPath(path)));
    const std::wstring target = extendedLengthPath(wideFromAnsi(path));
    removeLeftover(path, temporary);
    // CREATE_NEW and opened as itself: a link that appears at the name fails the create, and is never
    // followed to create its target (as CREATE_ALWAYS or a dangling link would).
    UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;

    bool written = fill(file.get()) && FlushFileBuffers(file.get()) != FALSE;
    written = file.close() && written;
    probe.reset();
    // A rename replaces the name it lands on: a link put at the target meanwhile is replaced itself, and
    // the held folder keeps the path in this folder.
    if (written && waitingOutBriefLocks(LockedStep::Replace, [&] {
            return MoveFileExW(temporary.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        }))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

} // namespace

bool writeAll(const Text& path, const Bytes& data, Links links) {
    return replaceThroughTemporary(
        path, links, [&data](HANDLE file) { return writeBytes(file, data.data(), data.size()); });
}

bool writeAll(const Text& path, std::span<const std::string_view> pieces, Links links) {
    return replaceThroughTemporary(path, links, [pieces](HANDLE file) {
        for (const std::string_view piece : pieces)
            if (!writeBytes(file, piece.data(), piece.size())) return false;
        return true;
    });
}

bool replaceByCopy(const Text& source, const Text& target, Links links) {
    return replaceThroughTemporary(target, links, [&source](HANDLE file) {
        // Shared as the readers share: a source that another process is writing is not copied half-made.
        UniqueHandle input(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return input && copyContent(input.get(), file);
    });
}

int getAttributes(const Text& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
    return static_cast<int>(attributes & readMask);
}

bool setAttributes(const Text& path, int value) {
    return SetFileAttributesA(path.c_str(), static_cast<DWORD>(value & writeMask)) != FALSE;
}

bool createDirectory(const Text& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

bool isPlainFolder(const Text& path) {
    return static_cast<bool>(heldPlainFolder(path));
}

bool createNewFile(const Text& path, Links links) {
    if (path.empty()) return false;
    UniqueHandle folder;
    if (links == Links::Refused && !(folder = heldFolderOf(path))) return false;
    // Opened as itself: a dangling link at the name is something there, not a way to create its target.
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file && file.close();
}

bool deleteFile(const Text& path, Links links) {
    if (links == Links::Followed) return DeleteFileA(path.c_str()) != FALSE;
    const UniqueHandle folder = heldFolderOf(path);
    if (!folder) return false;
    // Shared as DeleteFile shares; a read-only file refuses the delete as it does there.
    UniqueHandle file(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file && isPlainAt(PlaceKind::File, path, file.get()) && deleteOpened(file.get());
}

void listFiles(const Text& pattern, const std::function<void(const Text& name)>& receiver) {
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle search(FindFirstFileA(pattern.c_str(), &entry));
    if (!search) return;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) receiver(Text(entry.cFileName));
    } while (FindNextFileA(search.get(), &entry));
}

} // namespace FileIo
