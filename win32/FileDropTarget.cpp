#include "win32/FileDropTarget.h"

#include "win32/DropFiles.h"
#include "win32/DropRules.h"

#include <shellapi.h>
#include <shlguid.h>

#include <vector>

namespace {
FORMATETC fileListFormat() {
    return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// The full paths of the file list that `data` serves, in its order; none when the list breaks a rule of
// namesInDropHandle. The medium is released here.
std::vector<Text> pathsOf(IDataObject* data) {
    FORMATETC format = fileListFormat();
    StgMedium medium;
    if (data->GetData(&format, medium.put()) != S_OK) return {};
    if (medium.get().tymed != TYMED_HGLOBAL || !medium.get().hGlobal) return {};
    return namesInDropHandle(medium.get().hGlobal).value_or(std::vector<Text>());
}
} // namespace

FileDropTarget* FileDropTarget::create(DropReceiver onDrop) {
    return new FileDropTarget(std::move(onDrop));
}

FileDropTarget::FileDropTarget(DropReceiver onDrop) : onDrop_(std::move(onDrop)) {}

// The shell's helper, made when the first drag comes over the window: a run without one does not load the
// shell. Without it the drop still works, only without drag images.
void FileDropTarget::makeDragImages() {
    if (dragImagesTried_) return;
    dragImagesTried_ = true;
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                reinterpret_cast<void**>(dragImages_.put()))))
        dragImages_.reset();
}

FileDropTarget::~FileDropTarget() = default;

bool FileDropTarget::registerOn(HWND window) {
    if (registered_) return false;
    if (FAILED(RegisterDragDrop(window, this))) return false;
    registered_ = true;
    window_ = window;
    return true;
}

void FileDropTarget::revoke() {
    if (!registered_) return;
    RevokeDragDrop(window_);
    registered_ = false;
}

HRESULT FileDropTarget::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FileDropTarget::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG FileDropTarget::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    FORMATETC format = fileListFormat();
    acceptable_ = data && data->QueryGetData(&format) == S_OK;
    *effect = dropEffectFor(acceptable_, keyState, *effect);
    makeDragImages();
    POINT at{point.x, point.y};
    if (dragImages_) dragImages_->DragEnter(window_, data, &at, *effect);
    return S_OK;
}

HRESULT FileDropTarget::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
    *effect = dropEffectFor(acceptable_, keyState, *effect);
    POINT at{point.x, point.y};
    if (dragImages_) dragImages_->DragOver(&at, *effect);
    return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
    if (dragImages_) dragImages_->DragLeave();
    acceptable_ = false;
    return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    const DWORD chosen = dropEffectFor(acceptable_, keyState, *effect);
    acceptable_ = false;
    POINT at{point.x, point.y};
    if (dragImages_) dragImages_->Drop(data, &at, chosen);
    // The source is told nothing happened, whatever the import did: it must never delete its files.
    *effect = DROPEFFECT_NONE;
    if (chosen == DROPEFFECT_NONE || !data) return E_FAIL;
    // The medium is released before the receiver runs: its boxes may stay up for long.
    const std::vector<Text> paths = pathsOf(data);
    if (onDrop_) onDrop_(paths);
    return E_FAIL;
}
