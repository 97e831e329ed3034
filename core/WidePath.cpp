#include "core/WidePath.h"

#include <windows.h>

std::wstring wideFromAnsi(const Text& text) {
    if (text.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

namespace {
bool endsInDotOrSpace(const std::wstring& part) {
    return !part.empty() && (part.back() == L'.' || part.back() == L' ');
}
} // namespace

std::wstring extendedLengthPath(const std::wstring& path) {
    if (path.size() < MAX_PATH || path.find(L'/') != std::wstring::npos) return path;
    std::wstring prefix;
    std::size_t rest = 0;
    const bool driveRoot = path.size() > 3 && path[1] == L':' && path[2] == L'\\' &&
                           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (driveRoot) {
        prefix = L"\\\\?\\" + path.substr(0, 3);
        rest = 3;
    } else if (path.compare(0, 2, L"\\\\") == 0 && path[2] != L'?' && path[2] != L'.') {
        prefix = L"\\\\?\\UNC\\";
        rest = 2;
    } else {
        return path; // relative, or already a device or extended path
    }

    std::wstring parts;
    std::size_t start = rest;
    for (;;) {
        const std::size_t slash = path.find(L'\\', start);
        std::wstring part =
            path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
        if (slash == std::wstring::npos) {
            while (endsInDotOrSpace(part))
                part.pop_back();
            if (part.empty()) return path;
            return prefix + parts + part;
        }
        if (part.empty() || endsInDotOrSpace(part)) return path; // also "." and ".."
        parts += part + L'\\';
        start = slash + 1;
    }
}
