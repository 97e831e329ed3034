#pragma once
#include <windows.h>
#include <ole2.h>

#include <utility>

// Owners of COM references, of the OLE and COM scopes of a thread and of a storage medium, so that each
// is released on every path by construction.

// One reference to a COM object (any type with Release).
template <typename T> class ComPtr {
  public:
    ComPtr() = default;
    // Takes over a reference the caller holds, as a create function hands it out.
    explicit ComPtr(T* adopted) : raw_(adopted) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.raw_, nullptr));
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    void reset(T* adopted = nullptr) {
        T* old = std::exchange(raw_, adopted);
        if (old) old->Release();
    }
    // The slot an out parameter fills; what was held is released first.
    T** put() {
        reset();
        return &raw_;
    }

  private:
    T* raw_ = nullptr;
};

// A thread's initialisation of OLE or COM for the owner's lifetime. S_FALSE (initialised already) must be
// balanced as well; a failure is not.
template <typename Traits> class ThreadScope {
  public:
    ThreadScope() : result_(Traits::initialise()) {}
    ~ThreadScope() {
        if (SUCCEEDED(result_)) Traits::uninitialise();
    }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

  private:
    HRESULT result_;
};

struct OleTraits {
    static HRESULT initialise() { return OleInitialize(nullptr); }
    static void uninitialise() { OleUninitialize(); }
};
// Apartment-threaded; on a thread where OLE is up already it only counts.
struct ComTraits {
    static HRESULT initialise() { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void uninitialise() { CoUninitialize(); }
};

using OleScope = ThreadScope<OleTraits>;
using ComScope = ThreadScope<ComTraits>;

// A storage medium that IDataObject::GetData fills; ReleaseStgMedium frees it, or hands it back to its
// pUnkForRelease.
class StgMedium {
  public:
    StgMedium() = default;
    ~StgMedium() { reset(); }
    StgMedium(const StgMedium&) = delete;
    StgMedium& operator=(const StgMedium&) = delete;

    const STGMEDIUM& get() const { return medium_; }
    // The medium an out parameter fills; what was held is released first.
    STGMEDIUM* put() {
        reset();
        return &medium_;
    }
    void reset() {
        if (medium_.tymed != TYMED_NULL || medium_.pUnkForRelease) ReleaseStgMedium(&medium_);
        medium_ = STGMEDIUM{};
    }

  private:
    STGMEDIUM medium_{};
};
