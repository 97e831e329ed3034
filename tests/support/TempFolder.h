#pragma once
#include "core/Text.h"

// A fresh folder under the temporary folder, removed with everything in it when the object goes away.
class TempFolder {
  public:
    explicit TempFolder(const Text& label = "q");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const Text& path() const { return path_; }
    Text operator/(const Text& name) const { return path_ + "\\" + name; }

  private:
    Text path_;
};

// Small file helpers for tests; they fail the test (ADD_FAILURE) when the file system refuses.
void writeFileBytes(const Text& path, const Text& bytes);
Text readFileBytes(const Text& path); // whole content, zero bytes included; empty when unreadable
bool fileExists(const Text& path);
void removeTree(const Text& path);
