#pragma once
#include "core/Text.h"

// While it lives, FileIo finds a reparse point (a symbolic link or junction) at `path`, compared as given:
// the place keeps its content, only its attributes carry FILE_ATTRIBUTE_REPARSE_POINT. Wine makes no
// such links itself: CreateSymbolicLink reports success and makes nothing, FSCTL_SET_REPARSE_POINT is
// not supported, and a Unix link is followed without a trace.
class ReparsePointAt {
  public:
    explicit ReparsePointAt(const Text& path);
    ~ReparsePointAt();
    ReparsePointAt(const ReparsePointAt&) = delete;
    ReparsePointAt& operator=(const ReparsePointAt&) = delete;

    // How often FileIo looked at that place: a refusal must have come from the look.
    int queries() const;
};
