#pragma once
#include "core/ComHandles.h"
#include "core/Text.h"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <functional>
#include <vector>

// The window's drop object: accepts file lists (CF_HDROP) only, shows the shell's drag images when the
// shell offers them, and hands each drop to `onDrop` as its list of full paths. Drop answers E_FAIL, so the
// source never moves or deletes what was dragged.
class FileDropTarget final : public IDropTarget {
  public:
    using DropReceiver = std::function<void(const std::vector<Text>& paths)>;

    // Creates the object with one reference, which the caller owns (ComPtr). OLE must be initialised.
    static FileDropTarget* create(DropReceiver onDrop);

    // RegisterDragDrop on `window`; refused when the object is registered already or the call fails.
    bool registerOn(HWND window);
    void revoke();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  private:
    explicit FileDropTarget(DropReceiver onDrop);
    ~FileDropTarget();
    void makeDragImages();

    LONG references_ = 1;
    DropReceiver onDrop_;
    ComPtr<IDropTargetHelper> dragImages_;
    bool dragImagesTried_ = false;
    HWND window_ = nullptr;
    bool registered_ = false;
    bool acceptable_ = false;
};
