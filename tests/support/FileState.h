#pragma once
#include "core/Handles.h"
#include "core/Text.h"

#include <windows.h>

#include <map>
#include <ostream>

// A file held open with no sharing, as another program holding it would.
class HeldFile {
  public:
    explicit HeldFile(const Text& path);
    bool held() const { return static_cast<bool>(handle_); }

  private:
    UniqueHandle handle_;
};

// What a tree holds: every file and folder below the root, with its attributes, write time and content.
struct FileState {
    DWORD attributes = 0;
    ULONGLONG writeTime = 0;
    Text content; // files only

    bool operator==(const FileState&) const = default;
};
std::ostream& operator<<(std::ostream& out, const FileState& state);
using Snapshot = std::map<Text, FileState>; // by path relative to the root, starting with a backslash

// `skip` is a relative path (starting with a backslash) whose subtree is left out.
Snapshot snapshot(const Text& root, const Text& skip = Text());
// The same without the folders' write times, which a file made and removed inside changes: for a step
// that may work through a temporary file as long as it leaves nothing behind.
Snapshot withoutFolderTimes(Snapshot snapshot);
