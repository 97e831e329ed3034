#include "core/FileIo.h"

#include "core/Handles.h"
#include "core/WidePath.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace FileIo {
namespace {

bool realWrite(void* file, const char* data, unsigned long size, unsigned long* written) {
    DWORD done = 0;
    const BOOL ok = WriteFile(static_cast<HANDLE>(file), data, size, &done, nullptr);
    *written = done;
    return ok != FALSE;
}

seam::LowLevelWrite lowLevelWrite = realWrite;

constexpr DWORD refusedTargetAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

// A file of 2 GiB or more is never read: the editor and the 32-bit build count in signed 32 bits.
constexpr std::uint64_t largestReadableFile = 0x7FFFFFFF;

} // namespace

namespace seam {
void setLowLevelWrite(LowLevelWrite write) {
    lowLevelWrite = write ? write : realWrite;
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

// Bytes or Text: the whole file in one buffer of that kind; with `localDiskOnly`, as readLocalDiskFile.
template <class Buffer> ReadResult readInto(const Text& path, Buffer& data, bool localDiskOnly = false) {
    Buffer().swap(data);
    if (path.empty()) return ReadResult::Missing;
    if (localDiskOnly && !isDrivePath(path)) return ReadResult::Unreadable;
    const DWORD flags = localDiskOnly
                            ? FILE_ATTRIBUTE_NORMAL | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION
                            : FILE_ATTRIBUTE_NORMAL;
    UniqueHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                              : ReadResult::Unreadable;
    }
    // A drive path can still name a device ("C:\x\NUL").
    if (localDiskOnly && GetFileType(file.get()) != FILE_TYPE_DISK) return ReadResult::Unreadable;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        !wholeFileFits(static_cast<std::uint64_t>(size.QuadPart), data.max_size()))
        return ReadResult::Unreadable;
    try {
        data.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return ReadResult::Unreadable;
    } catch (const std::length_error&) {
        return ReadResult::Unreadable;
    }
    // Read until the size is reached; a file that shrinks meanwhile gives the bytes actually read.
    std::size_t total = 0;
    while (total < data.size()) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(data.size() - total);
        if (!ReadFile(file.get(), data.data() + total, wanted, &got, nullptr)) {
            Buffer().swap(data);
            return ReadResult::Unreadable;
        }
        if (got == 0) break;
        total += got;
    }
    data.resize(total);
    return ReadResult::Read;
}

} // namespace

ReadResult readFile(const Text& path, Bytes& data) {
    return readInto(path, data);
}

ReadResult readFileText(const Text& path, Text& text) {
    const ReadResult result = readInto(path, text);
    text.resize(std::strlen(text.c_str())); // up to the first zero byte
    return result;
}

ReadResult readLocalDiskFile(const Text& path, Bytes& data) {
    return readInto(path, data, true);
}

Bytes readAll(const Text& path) {
    Bytes data;
    readFile(path, data);
    return data;
}

bool readWhole(const Text& path, Bytes& data) {
    return readFile(path, data) == ReadResult::Read;
}

Text readText(const Text& path) {
    Text text;
    readFileText(path, text);
    return text;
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

namespace {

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
bool replaceThroughTemporary(const Text& path, const std::function<bool(HANDLE)>& fill) {
    if (path.empty()) return false;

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
    UniqueHandle probe;
    if (targetExists && !waitingOutBriefLocks(LockedStep::ExclusiveOpen, [&] {
            probe.reset(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            return static_cast<bool>(probe);
        }))
        return false;

    // The temporary file's path is longer than the target's: wide calls reach it where ANSI ones cannot.
    const std::wstring temporary = extendedLengthPath(wideFromAnsi(writeTemporaryPath(path)));
    const std::wstring target = extendedLengthPath(wideFromAnsi(path));
    SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL); // a leftover may carry attributes
    UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;

    bool written = fill(file.get()) && FlushFileBuffers(file.get()) != FALSE;
    written = file.close() && written;
    probe.reset();
    if (written && waitingOutBriefLocks(LockedStep::Replace, [&] {
            return MoveFileExW(temporary.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        }))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

} // namespace

bool writeAll(const Text& path, const Bytes& data) {
    return writeAll(path, data.data(), data.size());
}

bool writeAll(const Text& path, const char* data, std::size_t size) {
    return replaceThroughTemporary(path, [data, size](HANDLE file) { return writeBytes(file, data, size); });
}

bool writeAll(const Text& path, std::span<const std::string_view> pieces) {
    return replaceThroughTemporary(path, [pieces](HANDLE file) {
        for (const std::string_view piece : pieces)
            if (!writeBytes(file, piece.data(), piece.size())) return false;
        return true;
    });
}

bool replaceByCopy(const Text& source, const Text& target) {
    return replaceThroughTemporary(target, [&source](HANDLE file) {
        // Shared as readAll shares: a source that another process is writing is not copied half-made.
        UniqueHandle input(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        return input && copyContent(input.get(), file);
    });
}

Text textFromBytes(const Bytes& data) {
    if (data.empty()) return Text();
    const void* zero = std::memchr(data.data(), 0, data.size());
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data.data()) : data.size();
    return Text(data.data(), length);
}

Bytes bytesFromText(const Text& text) {
    return Bytes(text.begin(), text.end());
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

bool createNewFile(const Text& path) {
    if (path.empty()) return false;
    UniqueHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && file.close();
}

bool deleteFile(const Text& path) {
    return DeleteFileA(path.c_str()) != FALSE;
}

bool copyFile(const Text& source, const Text& destination) {
    return CopyFileA(source.c_str(), destination.c_str(), FALSE) != FALSE;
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
