#include "core/FileIo.h"

#include "core/Handles.h"

#include <windows.h>

#include <cstring>
#include <new>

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

} // namespace

namespace seam {
void setLowLevelWrite(LowLevelWrite write) {
    lowLevelWrite = write ? write : realWrite;
}
} // namespace seam

namespace {

// Bytes or Text: the whole file in one buffer of that kind.
template <class Buffer> bool readInto(const Text& path, Buffer& data) {
    data.clear();
    if (path.empty()) return false;
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF) return false;
    try {
        data.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Read until the size is reached; a file that shrinks meanwhile gives the bytes actually read.
    std::size_t total = 0;
    while (total < data.size()) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(data.size() - total);
        if (!ReadFile(file.get(), data.data() + total, wanted, &got, nullptr)) {
            data.clear();
            return false;
        }
        if (got == 0) break;
        total += got;
    }
    data.resize(total);
    return true;
}

} // namespace

Bytes readAll(const Text& path) {
    Bytes data;
    readWhole(path, data);
    return data;
}

bool readWhole(const Text& path, Bytes& data) {
    return readInto(path, data);
}

Text readText(const Text& path) {
    Text text;
    if (readInto(path, text)) text.resize(std::strlen(text.c_str())); // up to the first zero byte
    return text;
}

Text writeTemporaryPath(const Text& path) {
    return path + writeTemporarySuffix;
}

bool isWriteTemporaryName(const Text& name) {
    const Text suffix = writeTemporarySuffix;
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool writeAll(const Text& path, const Bytes& data) {
    return writeAll(path, data.data(), data.size());
}

bool writeAll(const Text& path, const char* data, std::size_t size) {
    const std::string_view whole(data, size);
    return writeAll(path, std::span<const std::string_view>(&whole, 1));
}

bool writeAll(const Text& path, std::span<const std::string_view> pieces) {
    if (path.empty()) return false;

    // Windows refuses to truncate a read-only, hidden or system file; Wine does not, and a move would
    // replace it anyway, so the rule is checked here.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    if (targetExists && (attributes & refusedTargetAttributes)) return false;
    if (targetExists) {
        // A target that another process holds open must stay as it is: the exclusive open that the
        // replace stands for has to be possible.
        UniqueHandle probe(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) return false;
    }

    const Text temporary = writeTemporaryPath(path);
    SetFileAttributesA(temporary.c_str(), FILE_ATTRIBUTE_NORMAL); // a leftover may carry attributes
    UniqueHandle file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;

    bool written = true;
    for (const std::string_view piece : pieces) {
        if (piece.empty()) continue;
        unsigned long done = 0;
        written = written &&
                  lowLevelWrite(file.get(), piece.data(), static_cast<unsigned long>(piece.size()), &done) &&
                  done == piece.size();
    }
    written = written && FlushFileBuffers(file.get()) != FALSE;
    written = file.close() && written;
    if (written &&
        MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(temporary.c_str());
    return false;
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
