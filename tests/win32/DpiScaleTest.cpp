#include "tests/e2e/driver/Driver.h"
#include "win32/ControlIds.h"
#include "win32/DpiScale.h"
#include "win32/MainWindow.h"
#include "win32/MainWindowLayout.h"
#include "win32/WindowDpi.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const ControlRow& row(int id) {
    for (const ControlRow& r : controlLayout)
        if (r.id == id) return r;
    throw std::logic_error("no such control");
}

// At 96 DPI the form is as drawn; halves round away from zero, as MulDiv does: -2 at 120 DPI is -2.5 and
// becomes -3.
TEST(DpiScale, TheFormGrowsWithTheDpiRoundedAsMulDiv) {
    struct Case {
        unsigned dpi;
        PixelSize window;
        PixelRect profileGroup, profileList, manualEditBox, editor, saveSystemButton;
    };
    const Case cases[] = {
        {96,
         {661, 484},
         {1, -2, 135, 274},
         {5, 15, 125, 251},
         {17, 281, 96, 15},
         {4, 11, 505, 415},
         {5, 388, 130, 39}},
        {120,
         {826, 605},
         {1, -3, 169, 343},
         {6, 19, 156, 314},
         {21, 351, 120, 19},
         {5, 14, 631, 519},
         {6, 485, 163, 49}},
        {144,
         {992, 726},
         {2, -3, 203, 411},
         {8, 23, 188, 377},
         {26, 422, 144, 23},
         {6, 17, 758, 623},
         {8, 582, 195, 59}},
        {192,
         {1322, 968},
         {2, -4, 270, 548},
         {10, 30, 250, 502},
         {34, 562, 192, 30},
         {8, 22, 1010, 830},
         {10, 776, 260, 78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(windowSizeAtDpi(c.dpi), c.window);
        EXPECT_EQ(controlRectAtDpi(row(ControlId::profileGroup), c.dpi), c.profileGroup);
        EXPECT_EQ(controlRectAtDpi(row(ControlId::profileList), c.dpi), c.profileList);
        EXPECT_EQ(controlRectAtDpi(row(ControlId::manualEditBox), c.dpi), c.manualEditBox);
        EXPECT_EQ(controlRectAtDpi(row(ControlId::editor), c.dpi), c.editor);
        EXPECT_EQ(controlRectAtDpi(row(ControlId::saveSystemButton), c.dpi), c.saveSystemButton);
    }
}

TEST(DpiScale, FontHeightsGoFromTheSystemDpiToTheWindows) {
    struct Case {
        int height;
        unsigned from, to;
        int expected;
    };
    // -17 from 144: the stock font of a 144-DPI system, for a 96-DPI monitor; a positive cell height grows
    // the same way.
    const Case cases[] = {{-11, 96, 96, -11},  {-11, 96, 120, -14}, {-11, 96, 144, -17},
                          {-11, 96, 192, -22}, {-17, 144, 96, -11}, {12, 96, 144, 18}};
    for (const Case& c : cases)
        EXPECT_EQ(fontHeightAtDpi(c.height, c.from, c.to), c.expected)
            << c.height << " " << c.from << "->" << c.to;
}

// The window moved to a monitor of another scale, and back.
class DpiChangeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window.createHidden()); }

    // Each control with its rectangle in its parent's client area, as the form gives it at `dpi`.
    std::vector<std::pair<HWND, PixelRect>> places(unsigned dpi) {
        std::vector<std::pair<HWND, PixelRect>> all;
        for (const ControlRow& r : controlLayout)
            all.emplace_back(driver::findControl(window.windowHandle(), r.id), controlRectAtDpi(r, dpi));
        return all;
    }

    static PixelRect placeOf(HWND control) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    static int fontHeightOf(HWND control) {
        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        return font.lfHeight;
    }

    // What the list's own item height is for the font it has now.
    static LRESULT plainItemHeightFor(HWND list) {
        HWND plain = CreateWindowExA(0, "LISTBOX", "", LBS_NOINTEGRALHEIGHT, 0, 0, 50, 50, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        SendMessageA(plain, WM_SETFONT, SendMessageA(list, WM_GETFONT, 0, 0), FALSE);
        const LRESULT height = SendMessageA(plain, LB_GETITEMHEIGHT, 0, 0);
        DestroyWindow(plain);
        return height;
    }

    void changeDpi(unsigned dpi, const RECT& suggested) {
        SendMessageA(window.windowHandle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
    }

    MainWindow window{GetModuleHandleA(nullptr)};
};

TEST_F(DpiChangeTest, TakesTheSuggestedRectangleScalesControlsAndFontsAndComesBackExactly) {
    HWND main = window.windowHandle();
    HWND list = driver::findControl(main, ControlId::profileList);
    ASSERT_EQ(screenDpi(), 96u) << "the test process runs at the system's 96 DPI";
    RECT before{};
    GetWindowRect(main, &before);
    LOGFONTA stock{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);

    const RECT suggested{40, 30, 40 + 992, 30 + 726};
    changeDpi(144, suggested);
    RECT now{};
    GetWindowRect(main, &now);
    EXPECT_TRUE(EqualRect(&now, &suggested));
    for (const auto& [control, place] : places(144)) {
        EXPECT_EQ(placeOf(control), place) << "control " << GetDlgCtrlID(control);
        EXPECT_EQ(fontHeightOf(control), fontHeightAtDpi(stock.lfHeight, 96, 144));
    }
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), plainItemHeightFor(list) + 1);

    changeDpi(96, before);
    GetWindowRect(main, &now);
    EXPECT_TRUE(EqualRect(&now, &before));
    for (const auto& [control, place] : places(96)) {
        EXPECT_EQ(placeOf(control), place) << "control " << GetDlgCtrlID(control);
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)),
                  GetStockObject(DEFAULT_GUI_FONT));
    }
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), plainItemHeightFor(list) + 1);
}

} // namespace
