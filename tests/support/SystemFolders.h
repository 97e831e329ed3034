#pragma once
#include "core/Text.h"
#include "tests/support/TempFolder.h"

// Sets an environment variable (nullptr removes it) while it lives, then puts back what was there.
class EnvironmentGuard {
  public:
    EnvironmentGuard(const char* name, const char* value);
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  private:
    Text name_, old_;
    bool had_ = false;
};

// Points the program's run directory at `directory` while it lives, then back at the one before.
class RunDirectoryGuard {
  public:
    explicit RunDirectoryGuard(const Text& directory);
    ~RunDirectoryGuard();
    RunDirectoryGuard(const RunDirectoryGuard&) = delete;
    RunDirectoryGuard& operator=(const RunDirectoryGuard&) = delete;

  private:
    Text old_;
};

// A throw-away Windows folder down to its etc folder, with "windir" and "systemroot" pointing at it while
// it lives: the system hosts file is read from and saved to hosts().
class ThrowAwayWindows {
  public:
    ThrowAwayWindows();

    const Text& path() const { return folder_.path(); }
    Text etc() const { return path() + "\\system32\\drivers\\etc"; }
    Text hosts() const { return etc() + "\\hosts"; }

  private:
    TempFolder folder_{"win"};
    EnvironmentGuard windir_, systemRoot_;
};
