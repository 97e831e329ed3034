#pragma once
#include "core/Handles.h"
#include "core/Text.h"
#include "tests/support/FileListData.h"

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// Drives a running Quillane from another process, as a user would: starts it, finds its windows and
// controls, clicks, types, opens menus by keyboard, answers its dialogs and drops files on it. Each step
// waits for the effect it needs, never for a fixed time; the timeouts are generous, for a busy machine,
// and only bound a failure.
namespace driver {

constexpr DWORD defaultTimeout = 30000;

// The exe under test: --exe=PATH or QUILLANE_EXE, else Quillane.exe in the folder above the driver's.
Text exeUnderTest();
void setExeUnderTest(const Text& path);

// Polls `ready` every `pollMs`, pumping this thread's messages in between, until it holds or the time is up.
bool waitUntil(const std::function<bool()>& ready, DWORD timeoutMs = defaultTimeout, DWORD pollMs = 20);
// Handles the messages this thread has waiting, and returns.
void pumpMessages();
void pause(DWORD ms);

// Prints one figure a test measured (a time, a count, what it saw) on a line of its own starting with
// "figure: ", the prefix scripts/test looks for in CTest's log.
void figure(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

class Program {
  public:
    // Starts `exe` in its own folder with the driver's environment, changed by `overrides` (name, value),
    // and `arguments` after the exe's quoted path on its command line.
    static std::unique_ptr<Program> start(const Text& exe,
                                          const std::vector<std::pair<Text, Text>>& overrides,
                                          const Text& arguments = Text());
    ~Program(); // a program still running is ended
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD processId() const { return processId_; }
    HANDLE process() const { return process_.get(); }
    // The visible main window, waited for.
    HWND mainWindow(DWORD timeoutMs = 60000);
    // The exit code once the program has ended within the time; nothing while it still runs.
    std::optional<DWORD> waitForExit(DWORD timeoutMs = defaultTimeout);
    // Ends it at once, as a crash would, and tells whether it has gone.
    bool kill(UINT exitCode);

  private:
    Program(UniqueHandle process, DWORD id) : process_(std::move(process)), processId_(id) {}
    UniqueHandle process_;
    DWORD processId_;
};

// A run of `exe` from a command line, as a scheduler or a remote shell starts it: its standard output a
// pipe, read to the end. No exit code when it did not end within the time (it is then ended).
struct CommandRun {
    std::optional<DWORD> exitCode;
    Text output;
};
CommandRun runToEnd(const Text& exe, const std::vector<std::pair<Text, Text>>& overrides,
                    const Text& arguments, DWORD timeoutMs = 120000);

bool hasClass(HWND window, const char* className);
// A visible top-level window of the process with that class (any when null), passing `match` when given.
HWND findWindowOf(DWORD processId, const char* className, const std::function<bool(HWND)>& match = {});
HWND waitForWindowOf(DWORD processId, const char* className, const std::function<bool(HWND)>& match = {},
                     DWORD timeoutMs = defaultTimeout);
// The first descendant of `top` passing `match`.
HWND findChild(HWND top, const std::function<bool(HWND)>& match);
// A descendant of `top` with that control identifier.
HWND findControl(HWND top, int id);

Text windowTextOf(HWND window);       // captions of buttons, statics, boxes
Text editTextOf(HWND edit);           // the exact bytes of an edit control of another process
WideText editCharactersOf(HWND edit); // its characters, as the control holds them
void setEditText(HWND edit, const Text& text);
std::vector<Text> listEntries(HWND list);
int listSelection(HWND list);
// A click at the centre of the entry, which selects it with LBN_SELCHANGE.
void clickListEntry(HWND list, int index);
RECT listEntryRect(HWND list, int index);
bool hasStyle(HWND window, LONG style);
// The focus window of the thread that owns `window`.
HWND focusOf(HWND window);

// A message box of the process: its window, text and caption.
struct Box {
    HWND window = nullptr;
    Text text;
    Text caption;
};
bool isMessageBox(HWND dialog);
std::optional<Box> waitForMessageBox(DWORD processId, DWORD timeoutMs = defaultTimeout);
// No message box of the process shows within `ms` after its UI thread has caught up.
bool noMessageBoxFor(DWORD processId, DWORD ms);
// Answers a box or dialog with a button (IDOK, IDCANCEL, IDYES, IDNO).
void answer(HWND box, int button);
// Sends `message` and returns at once: the number that hasReplied takes, 0 when it could not be sent. The
// reply comes once the window's handler has returned; a box or dialog it shows runs its own loop first.
ULONG_PTR sendWithoutWaiting(HWND window, UINT message, WPARAM wParam);
bool hasReplied(ULONG_PTR number);
// Clicks `button` (BM_CLICK) and waits until the program has handled the click: true once the handler
// has returned, false when it has put up a box or dialog of the process instead (or the time ran out).
bool clickAndWait(HWND button, DWORD timeoutMs = defaultTimeout);
// Waits for the box, checks nothing, answers it, and hands back what it showed.
std::optional<Box> answerNextBox(DWORD processId, int button, DWORD timeoutMs = defaultTimeout);

// Answers every message box of this process from a thread of its own until stopped, with the next of
// `answers` (IDOK once they have run out), and keeps what they showed: a window of the test's own thread
// shows its boxes while that thread is busy inside the call that put them up. `whileFirstUp` runs while
// the first box is still up.
class BoxAnswerer {
  public:
    explicit BoxAnswerer(std::vector<int> answers, std::function<void()> whileFirstUp = {});
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;
    // How many boxes have been answered so far.
    std::size_t answered() const { return answered_; }
    // Call once whatever opened the boxes has returned: they are all gone by then.
    std::vector<Box> stop();

  private:
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> answered_{0};
    std::vector<Box> boxes_;
    std::thread thread_;
};

// The text prompt: its dialog window (found by its input line).
HWND waitForPrompt(DWORD processId, DWORD timeoutMs = defaultTimeout);
// The Open dialog: its window, and its file-name box.
HWND waitForOpenDialog(DWORD processId, DWORD timeoutMs = defaultTimeout);
HWND openDialogFileNameBox(HWND dialog);

// The system's Find dialog, or its Replace dialog, of the process, and their controls.
namespace FindDialogId {
constexpr int what = 0x480;       // edt1
constexpr int with = 0x481;       // edt2, Replace only
constexpr int matchCase = 0x411;  // chx2
constexpr int up = 0x420;         // rad1, Find only
constexpr int replace = 0x400;    // psh1
constexpr int replaceAll = 0x401; // psh2
} // namespace FindDialogId
HWND waitForFindDialog(DWORD processId, bool replace = false, DWORD timeoutMs = defaultTimeout);
HWND findFindDialog(DWORD processId, bool replace = false);

// Opens popup `popup` of the menu bar by keyboard and chooses its item `item` (both from 0).
bool chooseMenuItem(HWND mainWindow, int popup, int item);
// The popup menu window (#32768) of the process, if one is open.
HWND openPopupMenu(DWORD processId, DWORD timeoutMs = defaultTimeout);
// Right-clicks the list at (x, y) of its client area, waits for the context menu, and returns it.
HWND openContextMenu(HWND list, POINT at);
// Chooses item `item` (from 0) of an open context menu, which starts with nothing selected.
void chooseFromContextMenu(HWND popup, int item);

// Real key input for the foreground window.
bool bringToForeground(HWND window);
void pressKey(WORD key, bool shift = false, bool control = false);
void typeText(const char* letters); // lower-case letters and digits
// Any characters, whatever the keyboard or the code page, as an input method types them (VK_PACKET).
void typeCharacters(const WideText& text);

// Drags `data` from a window of the driver's own onto `target` with real pointer input and drops it
// there. The target's Drop runs inside DoDragDrop: each message box the target shows until the drop has
// ended is answered with the next of `answers` (IDOK once they have run out) and handed back. A drag that
// the drag loop cancels, which drops nothing, is tried again.
struct DragOutcome {
    HRESULT result = E_UNEXPECTED;
    DWORD effect = DROPEFFECT_NONE;
    std::vector<Box> boxes; // in the order they showed
};
DragOutcome dragAndDrop(TestDataObject* data, HWND target, const std::vector<int>& answers = {});

// Drops `paths` on `target` as a user's drag from a file manager does: an X client (xdnd-drop, beside the
// driver) drags them over the XDnD protocol and drops them on the centre of `target`, and Wine's X11
// driver hands them to the window there (one that accepts files and is no OLE target) as WM_DROPFILES,
// with a file list it made in the program. Waits until the window has handled the drop; each box it
// shows meanwhile is answered with the next of `answers` (IDOK once they have run out) and handed back,
// in the order they showed. The window needs a list box of two entries or more, which marks when the
// drop has been taken.
std::vector<Box> dropFromXClient(HWND target, const std::vector<Text>& paths,
                                 const std::vector<int>& answers = {});

// What any process on the desktop can send: WM_DROPFILES whose wParam is a raw pointer to a well-formed
// file list written into the target's memory, which no handle names. Waits until the window has handled
// the message; each box it shows meanwhile is answered with IDOK and handed back.
std::vector<Box> forgeDropMessage(HWND target, const std::vector<Text>& paths);

// The integrity level (SECURITY_MANDATORY_*_RID) of a process; 0 when it cannot be read.
DWORD integrityLevelOf(DWORD processId);

// The system hosts file that Quillane reads at start-up (the prefix's own); it is restored when the
// guard goes away.
class SystemHostsGuard {
  public:
    SystemHostsGuard();
    ~SystemHostsGuard();
    static Text path();
    void write(const Text& bytes);
    void remove();

  private:
    bool existed_ = false;
    Bytes saved_;
    Text savedPath_;
};

} // namespace driver
