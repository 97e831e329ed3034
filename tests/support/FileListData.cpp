#include "tests/support/FileListData.h"

#include <shlobj.h>

#include <cstring>

std::vector<char> dropFilesBlock(const std::vector<Text>& paths) {
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = FALSE;
    std::vector<char> block(sizeof header);
    std::memcpy(block.data(), &header, sizeof header);
    for (const Text& path : paths)
        block.insert(block.end(), path.c_str(), path.c_str() + path.size() + 1);
    block.push_back('\0');
    if (paths.empty()) block.push_back('\0');
    return block;
}

TestDataObject::TestDataObject(CLIPFORMAT format, std::vector<char> payload)
    : format_(format), payload_(std::move(payload)) {}

TestDataObject* TestDataObject::withFiles(const std::vector<Text>& paths) {
    return new TestDataObject(CF_HDROP, dropFilesBlock(paths));
}

TestDataObject* TestDataObject::withText(const Text& text) {
    return new TestDataObject(CF_TEXT, std::vector<char>(text.c_str(), text.c_str() + text.size() + 1));
}

HRESULT TestDataObject::QueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG TestDataObject::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG TestDataObject::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT TestDataObject::QueryGetData(FORMATETC* format) {
    ++looks_;
    if (!format || format->cfFormat != format_ || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    return S_OK;
}

HRESULT TestDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    ++getDataCalls;
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC; // counted as a look there
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, payload_.size());
    if (!memory) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(memory), payload_.data(), payload_.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT TestDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT TestDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
    ++looks_;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC served{format_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &served, formats);
}

HRESULT TestDropSource::QueryInterface(REFIID iid, void** object) {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
        *object = static_cast<IDropSource*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TestDropSource::QueryContinueDrag(BOOL escape, DWORD keyState) {
    if (!tracking_) deadline_ = GetTickCount64() + 120000;
    tracking_ = true;
    HRESULT answer = S_OK;
    if (escape || cancelled_ || GetTickCount64() > deadline_)
        answer = DRAGDROP_S_CANCEL;
    else if (!(keyState & MK_LBUTTON))
        answer = DRAGDROP_S_DROP;
    decided_ = answer != S_OK;
    return answer;
}
