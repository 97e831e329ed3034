#pragma once
#include <windows.h>

#include <utility>

// Owners of handles, so that every handle is closed on every path by construction. Traits name the raw
// type, its "none" value and how it is closed.
template <typename Traits> class UniqueOwner {
  public:
    using Raw = typename Traits::Raw;
    UniqueOwner() = default;
    explicit UniqueOwner(Raw raw) : raw_(raw) {}
    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;
    UniqueOwner(UniqueOwner&& other) noexcept : raw_(std::exchange(other.raw_, Traits::invalid())) {}
    UniqueOwner& operator=(UniqueOwner&& other) noexcept {
        if (this != &other) {
            reset();
            raw_ = std::exchange(other.raw_, Traits::invalid());
        }
        return *this;
    }
    ~UniqueOwner() { reset(); }

    Raw get() const { return raw_; }
    explicit operator bool() const { return Traits::valid(raw_); }
    // Closes now and reports whether the close succeeded (false when there was nothing to close).
    bool close() {
        if (!Traits::valid(raw_)) return false;
        bool ok = Traits::close(raw_);
        raw_ = Traits::invalid();
        return ok;
    }
    void reset(Raw raw = Traits::invalid()) {
        if (Traits::valid(raw_)) Traits::close(raw_);
        raw_ = raw;
    }
    Raw release() { return std::exchange(raw_, Traits::invalid()); }

  private:
    Raw raw_ = Traits::invalid();
};

struct FileHandleTraits {
    using Raw = HANDLE;
    static Raw invalid() { return INVALID_HANDLE_VALUE; }
    static bool valid(Raw h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool close(Raw h) { return CloseHandle(h) != FALSE; }
};
struct FindHandleTraits {
    using Raw = HANDLE;
    static Raw invalid() { return INVALID_HANDLE_VALUE; }
    static bool valid(Raw h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static bool close(Raw h) { return FindClose(h) != FALSE; }
};
struct RegKeyTraits {
    using Raw = HKEY;
    static Raw invalid() { return nullptr; }
    static bool valid(Raw h) { return h != nullptr; }
    static bool close(Raw h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};

// A kernel HANDLE: files, threads, processes, events (CreateFile's INVALID_HANDLE_VALUE and the
// null handle of the others both count as "none").
using UniqueHandle = UniqueOwner<FileHandleTraits>;
using UniqueFindHandle = UniqueOwner<FindHandleTraits>;
using UniqueRegKey = UniqueOwner<RegKeyTraits>;
