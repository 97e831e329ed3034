#pragma once
#include "core/Handles.h"
#include "core/Text.h"
#include "offers/OfferSettings.h"

#include <optional>
#include <string>
#include <vector>

// A downloaded installer, held open from its check until its process has started. Read access shared for
// reading only: meanwhile nobody can write, rename, delete or replace it. Opened as itself, never through
// a link, and only when its path names it directly: CreateProcess looks the path up again, and must find
// the very file that was checked.
class HeldInstaller {
  public:
    // Not held (held() false) when the file cannot be opened, is a reparse point, has a second name (hard
    // link), or its path reaches it only through a link, a short name or another volume name.
    explicit HeldInstaller(const Text& path);

    bool held() const { return static_cast<bool>(file_); }
    // SHA-256 of the held bytes; nothing when they cannot be read.
    std::optional<Sha256Digest> sha256() const;
    // A valid Authenticode signature over the held bytes, made by one of the pinned signer certificates.
    bool signedByOneOf(const std::vector<Sha256Digest>& pinnedSigners) const;
    // Starts commandLine, whose program is this file, in a normal window with currentFolder as its
    // current folder, and lets the file go once the process exists (or could not be made). The process,
    // or none.
    UniqueHandle start(const Text& commandLine, const Text& currentFolder);
    // Lets the file go, e.g. to delete it.
    void release() { file_.close(); }

  private:
    Text path_;
    UniqueHandle file_;
};

// Whether an open file's final path (from GetFinalPathNameByHandle) and the full path CreateProcess is
// given name the same file, compared as Windows compares names: the "\\?\" and "\\?\UNC\" forms equal
// the plain ones, letters in any case.
bool sameFilePath(const std::wstring& finalPath, const std::wstring& givenPath);

// SHA-256 of bytes in memory.
std::optional<Sha256Digest> sha256Of(const unsigned char* bytes, std::size_t size);
