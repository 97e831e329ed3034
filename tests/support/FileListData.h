#pragma once
#include "core/Text.h"

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <vector>

// A DROPFILES block: the header, then each path with its terminating zero, then one more zero. As the
// shell hands it over, it is the memory behind an HDROP.
std::vector<char> dropFilesBlock(const std::vector<Text>& paths);

// A small IDataObject for drag-and-drop tests (Wine has no SHCreateDataObject): it serves either a file
// list (CF_HDROP, built from a DROPFILES block) or, for refusal tests, plain text (CF_TEXT) only.
class TestDataObject final : public IDataObject {
  public:
    static TestDataObject* withFiles(const std::vector<Text>& paths); // one reference, released by the caller
    static TestDataObject* withText(const Text& text);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // Counts of calls the target made, for the in-process tests.
    int getDataCalls = 0;
    // How often a target has asked about the data (what it holds, or the data itself), from any thread.
    int looks() const { return looks_; }

  private:
    TestDataObject(CLIPFORMAT format, std::vector<char> payload);
    ~TestDataObject() = default;

    LONG references_ = 1;
    std::atomic<int> looks_{0};
    CLIPFORMAT format_;
    std::vector<char> payload_;
};

// A drop source that drops when the left button is released and cancels on Esc.
class TestDropSource final : public IDropSource {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; } // lives on the caller's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override {
        ++feedbacks_;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

    // The drag loop has asked at least once: it holds the pointer, and a release now ends the drag.
    bool tracking() const { return tracking_; }
    // How many rounds of the drag loop have ended: each asks for feedback once it has told the target.
    int feedbacks() const { return feedbacks_; }
    // The source has told the loop to drop or to cancel.
    bool decided() const { return decided_; }
    // The loop's next question is answered with a cancel.
    void cancel() { cancelled_ = true; }

  private:
    std::atomic<bool> tracking_{false};
    std::atomic<int> feedbacks_{0};
    std::atomic<bool> decided_{false};
    std::atomic<bool> cancelled_{false};
    // A drag whose release never arrives is cancelled rather than hanging the test, in case nobody
    // cancels it; the time runs from the loop's first question and is generous for a busy machine.
    ULONGLONG deadline_ = 0;
};
