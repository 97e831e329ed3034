#pragma once
#include <windows.h>

#include <functional>
#include <utility>

// How files dropped from the shell reach the main window.
enum class DropRoute {
    OleTarget,        // RegisterDragDrop: drag images and effects, the source told that nothing moved
    DropFilesMessage, // DragAcceptFiles and WM_DROPFILES, let through the window's message filter
};

// Above medium integrity the system filters a normal Explorer's drag messages out (UIPI): an OLE target
// never sees the drop, while WM_DROPFILES can be let through the window's filter.
DropRoute dropRouteFor(DWORD integrityLevel);

// The integrity level (SECURITY_MANDATORY_*_RID) of this process's token; medium when it cannot be read,
// which keeps the OLE target.
DWORD processIntegrityLevel();

// The calls that set a route up on the window, one for each system call; tests replace them.
class DropRouteCalls {
  public:
    virtual void registerOleTarget() = 0;
    virtual void acceptFiles() = 0;              // as DragAcceptFiles(window, TRUE)
    virtual void allowMessage(UINT message) = 0; // the window's filter lets `message` in from below

  protected:
    ~DropRouteCalls() = default;
};

// WM_COPYGLOBALDATA, which carries the dropped file list into the receiving process; no SDK header has it.
constexpr UINT copyGlobalDataMessage = 0x0049;

void setUpDropRoute(DropRoute route, DropRouteCalls& calls);

// The calls on a real window; the OLE registration is the caller's, as it owns the target.
class WindowDropRouteCalls final : public DropRouteCalls {
  public:
    WindowDropRouteCalls(HWND window, std::function<void()> registerOle)
        : window_(window), registerOle_(std::move(registerOle)) {}
    void registerOleTarget() override { registerOle_(); }
    void acceptFiles() override;
    void allowMessage(UINT message) override;

  private:
    HWND window_;
    std::function<void()> registerOle_;
};
