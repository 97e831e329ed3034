// The window at a display scale of 150 %: started once at 96 DPI and once at 144 DPI, as the prefix's
// LogPixels sets it, and compared. Screenshots of both stay in the build's artifacts folder.
#include "core/FileIo.h"
#include "core/Handles.h"
#include "core/SystemLibraries.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/Screenshot.h"
#include "tests/e2e/driver/RunFixture.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace driver;

// The system DPI that Wine gives every process started from now on, restored when the guard goes.
class LogPixelsGuard {
  public:
    explicit LogPixelsGuard(DWORD dpi) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        key_.reset(key);
        DWORD size = sizeof saved_;
        if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&saved_), &size) ==
            ERROR_SUCCESS)
            hadValue_ = true;
        set_ = RegSetValueExA(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                              sizeof dpi) == ERROR_SUCCESS;
    }
    ~LogPixelsGuard() {
        if (!set_) return;
        if (hadValue_)
            RegSetValueExA(key_.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved_),
                           sizeof saved_);
        else
            RegDeleteValueA(key_.get(), valueName);
    }
    LogPixelsGuard(const LogPixelsGuard&) = delete;
    LogPixelsGuard& operator=(const LogPixelsGuard&) = delete;
    bool set() const { return set_; }

  private:
    static constexpr const char* keyName =
        "System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts";
    static constexpr const char* valueName = "LogPixels";
    UniqueRegKey key_;
    DWORD saved_ = 0;
    bool hadValue_ = false, set_ = false;
};

// The enabled captioned controls: the buttons and the check box show their text inside, the group boxes
// on their top edge, above the control they hold.
constexpr int captioned[] = {ControlId::manualEditBox, ControlId::saveSystemButton, ControlId::fillXpButton,
                             ControlId::profileGroup, ControlId::editorGroup};
constexpr int placed[] = {
    ControlId::saveProfileButton, ControlId::profileGroup, ControlId::profileList, ControlId::manualEditBox,
    ControlId::saveSystemButton,  ControlId::editorGroup,  ControlId::editor,      ControlId::fillXpButton};

// What one start of the program showed.
struct Seen {
    SIZE window{};
    std::vector<RECT> places;             // of `placed`, in the window's client area
    std::vector<std::optional<RECT>> ink; // of `captioned`, in screen coordinates
    std::vector<RECT> boxes;              // where each captioned control may draw its text
    SIZE prompt{};                        // the text prompt's client area
};

class ScaledWindow : public RunFixture {
  protected:
    ScaledWindow() : RunFixture("dpi") {}

    void SetUp() override {
        // Per monitor aware: this process then sees the other's pixels as they are, not scaled to its DPI.
        using SetThreadDpiAwarenessContextFn = HANDLE(WINAPI*)(HANDLE);
        const auto setAwareness = systemFunction<SetThreadDpiAwarenessContextFn>(
            loadSystemLibrary("user32.dll"), "SetThreadDpiAwarenessContext");
        ASSERT_TRUE(setAwareness);
        setAwareness(reinterpret_cast<HANDLE>(-4)); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        prepare();
    }

    RECT screenRectOf(int id) const {
        RECT r{};
        GetWindowRect(findControl(main, id), &r);
        return r;
    }

    // Where a control's text may show: a button's face inside its frame, a group box's caption strip.
    RECT textBoxOf(int id) const {
        RECT r = screenRectOf(id);
        if (id == ControlId::profileGroup || id == ControlId::editorGroup) {
            const RECT inside =
                screenRectOf(id == ControlId::profileGroup ? ControlId::profileList : ControlId::editor);
            POINT clientTop{0, 0};
            ClientToScreen(main, &clientTop);
            r.top = std::max(r.top, clientTop.y); // the box reaches above the client area, into the menu bar
            r.bottom = inside.top;
            r.left += 2; // the frame's line on the left
            return r;
        }
        if (id != ControlId::manualEditBox) InflateRect(&r, -3, -3); // a button's frame
        return r;
    }

    Seen look(const Text& shotName) {
        launch();
        Seen seen;
        if (HasFatalFailure()) return seen;
        RECT frame{};
        GetWindowRect(main, &frame);
        seen.window = {frame.right - frame.left, frame.bottom - frame.top};
        for (int id : placed) {
            RECT r = screenRectOf(id);
            MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
            seen.places.push_back(r);
        }
        for (int id : captioned)
            seen.boxes.push_back(textBoxOf(id));
        // The window paints on its own thread and Wine puts the pixels on the screen after that: two
        // screenshots in a row that agree, with text in every captioned control and not all of it dark (as
        // a control is before it paints), show it painted.
        std::vector<std::optional<RECT>> last;
        std::optional<driver::Screenshot> shot;
        EXPECT_TRUE(waitUntil([&] {
            shot.emplace(main);
            std::vector<std::optional<RECT>> ink;
            bool all = true;
            for (const RECT& box : seen.boxes) {
                ink.push_back(shot->inkIn(box));
                all = all && ink.back() && !EqualRect(&*ink.back(), &box);
            }
            const bool same =
                all && ink.size() == last.size() &&
                std::equal(ink.begin(), ink.end(), last.begin(),
                           [](const auto& a, const auto& b) { return a && b && EqualRect(&*a, &*b); });
            last = ink;
            return same;
        }));
        seen.ink = last;
        if (shot) shot->save(shotName);

        HWND popup = openContextMenu(list, POINT{10, 10});
        EXPECT_TRUE(popup);
        if (popup) chooseFromContextMenu(popup, 1); // 新建
        HWND prompt = waitForPrompt(processId());
        EXPECT_TRUE(prompt);
        RECT client{};
        GetClientRect(prompt, &client);
        seen.prompt = {client.right, client.bottom};
        program.reset();
        return seen;
    }
};

TEST_F(ScaledWindow, At144DpiEverythingIsOneAndAHalfTimesItsSizeAt96WithNoTextClipped) {
    Seen at96, at144;
    {
        const LogPixelsGuard dpi(96);
        ASSERT_TRUE(dpi.set());
        at96 = look("main-window-96dpi.bmp");
    }
    {
        const LogPixelsGuard dpi(144);
        ASSERT_TRUE(dpi.set());
        at144 = look("main-window-144dpi.bmp");
    }
    ASSERT_FALSE(HasFatalFailure());
    figure("window at 96 DPI %ldx%ld, at 144 DPI %ldx%ld; prompt's client area %ldx%ld, %ldx%ld",
           at96.window.cx, at96.window.cy, at144.window.cx, at144.window.cy, at96.prompt.cx, at96.prompt.cy,
           at144.prompt.cx, at144.prompt.cy);
    EXPECT_EQ(at96.window.cx, 661);
    EXPECT_EQ(at96.window.cy, 484);
    EXPECT_NEAR(at144.window.cx, 1.5 * at96.window.cx, 0.5);
    EXPECT_NEAR(at144.window.cy, 1.5 * at96.window.cy, 0.5);

    // A control inside a group box is rounded twice, once with the box: one pixel either way.
    for (std::size_t i = 0; i < std::size(placed); ++i) {
        SCOPED_TRACE(placed[i]);
        const RECT &a = at96.places[i], &b = at144.places[i];
        EXPECT_NEAR(b.left, 1.5 * a.left, 1);
        EXPECT_NEAR(b.top, 1.5 * a.top, 1);
        EXPECT_NEAR(b.right - b.left, 1.5 * (a.right - a.left), 1);
        EXPECT_NEAR(b.bottom - b.top, 1.5 * (a.bottom - a.top), 1);
    }

    // The text is drawn in a font half as large again, and it ends inside its control: a text cut off at an
    // edge, or wrapped onto a line that does not fit, touches the edge.
    for (std::size_t i = 0; i < std::size(captioned); ++i) {
        SCOPED_TRACE(captioned[i]);
        ASSERT_TRUE(at96.ink[i] && at144.ink[i]);
        const RECT &a = *at96.ink[i], &b = *at144.ink[i], &box = at144.boxes[i];
        EXPECT_NEAR(b.bottom - b.top, 1.5 * (a.bottom - a.top), 2);
        EXPECT_NEAR(b.right - b.left, 1.5 * (a.right - a.left), 4);
        EXPECT_GT(b.left, box.left);
        EXPECT_LT(b.right, box.right);
        // A group box's caption sits against the client area's top and its inner control at any DPI, as
        // the form places them; its height in step with the font shows it whole.
        if (captioned[i] == ControlId::profileGroup || captioned[i] == ControlId::editorGroup) continue;
        EXPECT_GT(b.top, box.top);
        EXPECT_LT(b.bottom, box.bottom);
    }

    // The prompt is laid out in dialog units, which follow its font at the DPI: its average character
    // width grows nearly, not exactly, in step.
    EXPECT_NEAR(at144.prompt.cx, 1.5 * at96.prompt.cx, 0.1 * at96.prompt.cx);
    EXPECT_NEAR(at144.prompt.cy, 1.5 * at96.prompt.cy, 0.1 * at96.prompt.cy);
}

} // namespace
