#include "tests/support/FileState.h"

#include "tests/support/TempFolder.h"

HeldFile::HeldFile(const Text& path)
    : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {}

std::ostream& operator<<(std::ostream& out, const FileState& state) {
    return out << "{attributes " << state.attributes << ", written " << state.writeTime << ", "
               << state.content.size() << " bytes}";
}

namespace {
void snapshotInto(const Text& root, const Text& relative, const Text& skip, Snapshot& into) {
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle search(FindFirstFileA((root + relative + "\\*").c_str(), &entry));
    if (!search) return;
    do {
        const Text name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const Text path = relative + "\\" + name;
        if (path == skip) continue;
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        into[path] = {entry.dwFileAttributes,
                      (ULONGLONG(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                          entry.ftLastWriteTime.dwLowDateTime,
                      folder ? Text() : readFileBytes(root + path)};
        if (folder) snapshotInto(root, path, skip, into);
    } while (FindNextFileA(search.get(), &entry));
}
} // namespace

Snapshot snapshot(const Text& root, const Text& skip) {
    Snapshot result;
    snapshotInto(root, Text(), skip, result);
    return result;
}

Snapshot withoutFolderTimes(Snapshot snapshot) {
    for (auto& [path, state] : snapshot)
        if (state.attributes & FILE_ATTRIBUTE_DIRECTORY) state.writeTime = 0;
    return snapshot;
}
