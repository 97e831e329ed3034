#include "core/TextSlices.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/FileListData.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ShownTexts.h"
#include "win32/ControlIds.h"
#include "win32/MainWindow.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <optional>
#include <thread>

namespace {

Text menuText(HMENU menu, UINT position) {
    char text[128] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

std::vector<Text> itemsOf(HMENU menu) {
    std::vector<Text> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        items.push_back(menuText(menu, static_cast<UINT>(i)));
    return items;
}

// A file list as the shell hands it to a window with WM_DROPFILES: a DROPFILES block of narrow paths.
HDROP makeDrop(const std::vector<Text>& paths) {
    const std::vector<char> block = dropFilesBlock(paths);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(memory), block.data(), block.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// The window alone, no reactions connected: what it shows and how its view operations act.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window.createHidden()); }
    MainWindow window{GetModuleHandleA(nullptr)};
};

TEST_F(MainWindowTest, MenuBarHasThreePopupsWithTheirItemsAndNoHiddenMenu) {
    HMENU bar = GetMenu(window.windowHandle());
    ASSERT_TRUE(bar);
    EXPECT_EQ(itemsOf(bar), (std::vector<Text>{"常用操作", "持续运营计划 - 推荐", "帮助"}));
    EXPECT_EQ(itemsOf(GetSubMenu(bar, 0)),
              (std::vector<Text>{"保存", "导入hosts", "导入到自定hosts表", "退出"}));
    EXPECT_EQ(itemsOf(GetSubMenu(bar, 1)), (std::vector<Text>{"Kalvex", "暴风影音"}));
    EXPECT_EQ(itemsOf(GetSubMenu(bar, 2)), (std::vector<Text>{"使用方式", "关于"}));
    for (int popup = 0; popup < 3; ++popup)
        for (int item = 0; item < GetMenuItemCount(GetSubMenu(bar, popup)); ++item)
            EXPECT_EQ(GetMenuState(GetSubMenu(bar, popup), static_cast<UINT>(item), MF_BYPOSITION) &
                          (MF_GRAYED | MF_CHECKED),
                      0u);
}

TEST_F(MainWindowTest, MakerToolItemTakesCheckAndGreyIndependently) {
    HMENU offers = GetSubMenu(GetMenu(window.windowHandle()), 1);
    EXPECT_FALSE(window.isMakerToolItemDisabled());
    window.setMakerToolItemDisabled(true);
    window.setMakerToolItemChecked(true);
    EXPECT_TRUE(window.isMakerToolItemDisabled());
    EXPECT_EQ(GetMenuState(offers, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED),
              static_cast<UINT>(MF_GRAYED | MF_CHECKED));
    EXPECT_EQ(GetMenuState(offers, 1, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED), 0u) << "暴风影音 untouched";
    window.setMakerToolItemDisabled(false);
    EXPECT_FALSE(window.isMakerToolItemDisabled());
    EXPECT_EQ(GetMenuState(offers, 0, MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED),
              static_cast<UINT>(MF_CHECKED));
}

TEST_F(MainWindowTest, OfferItemsAndTheWindowsLifeReachTheirConnectedReceivers) {
    HWND main = window.windowHandle();
    SendMessageA(main, WM_COMMAND, CommandId::makerTool, 0); // nothing connected: nothing happens
    int makerTool = 0, videoPlayer = 0, closing = 0, destroyed = 0;
    EditorController controller{window};
    EditorCommands commands{window, controller};
    window.connect(controller, commands, OfferActions{[&] { ++makerTool; }, [&] { ++videoPlayer; }},
                   WindowLifecycle{[&] { ++closing; }, [&] { ++destroyed; }});
    SendMessageA(main, WM_COMMAND, CommandId::makerTool, 0);
    SendMessageA(main, WM_COMMAND, CommandId::videoPlayer, 0);
    SendMessageA(main, WM_COMMAND, CommandId::videoPlayer, 0);
    EXPECT_EQ(makerTool, 1);
    EXPECT_EQ(videoPlayer, 2);

    // The end of the session and a close run the same reaction; only the close destroys the window.
    EXPECT_TRUE(SendMessageA(main, WM_QUERYENDSESSION, 0, 0));
    EXPECT_EQ(closing, 1);
    EXPECT_TRUE(IsWindow(main));
    SendMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(closing, 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(window.windowHandle(), nullptr);
}

TEST_F(MainWindowTest, ListOperationsKeepOrderAndClamp) {
    EXPECT_EQ(window.listEntryText(0), "当前");
    EXPECT_EQ(window.listEntryText(1), shown::preset);
    EXPECT_EQ(window.listSelection(), 0);

    std::vector<int> indexes;
    for (const char* name : {"b 乗", "a", "c", "a"})
        indexes.push_back(window.appendListEntry(name));
    EXPECT_EQ(indexes, (std::vector<int>{2, 3, 4, 5})) << "in order, no sorting";
    EXPECT_EQ(window.listEntryText(2), "b 乗");
    EXPECT_EQ(window.listSelection(), 0) << "appending does not move the selection";

    for (const auto& [asked, expected] :
         std::vector<std::pair<int, int>>{{5, 5}, {9, 5}, {-1, -1}, {-5, -1}, {1, 1}}) {
        window.setListSelection(asked);
        EXPECT_EQ(window.listSelection(), expected) << asked;
    }
    EXPECT_EQ(window.listEntryText(-1), "");
    EXPECT_EQ(window.listEntryText(6), "");
    window.removeListEntry(0);
    EXPECT_EQ(window.listEntryText(0), shown::preset);
}

// A worker hands over its whole listing at once; the names go in a slice at a time, so that messages that
// come meanwhile are handled before the listing ends, and all of them in the listing's order.
TEST_F(MainWindowTest, AListingGoesInBetweenMessagesWholeAndInOrder) {
    EditorController controller{window};
    EditorCommands commands{window, controller};
    window.connect(controller, commands, OfferActions{}, WindowLifecycle{});
    HWND main = window.windowHandle();
    HWND list = GetDlgItem(GetDlgItem(main, ControlId::profileGroup), ControlId::profileList);
    const auto count = [&] { return static_cast<std::size_t>(SendMessageA(list, LB_GETCOUNT, 0, 0)); };
    std::vector<Text> names;
    for (std::size_t i = 0; i < 3 * ListEntryFeed::sliceNames; ++i)
        names.push_back(Text("p").append(std::to_string(i)));

    // Another sender's wake-ups and private messages, with pointers of its own, change nothing.
    for (UINT message = WM_APP; message < WM_APP + 16; ++message)
        SendMessageA(main, message, 1, static_cast<LPARAM>(0xDEADBEE0));
    EXPECT_EQ(count(), 2u);

    std::thread([&, sender = window.listEntrySender()] { sender.deliver(names); }).join();
    constexpr UINT probe = WM_APP + 100;
    PostThreadMessageA(GetCurrentThreadId(), probe, 0, 0);
    std::optional<std::size_t> countAtProbe;
    const ULONGLONG end = GetTickCount64() + 60000;
    while (count() < 2 + names.size() && GetTickCount64() < end) {
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(1);
            continue;
        }
        if (!message.hwnd && message.message == probe) countAtProbe = count();
        DispatchMessageA(&message);
    }
    ASSERT_TRUE(countAtProbe);
    EXPECT_GT(*countAtProbe, 2u) << "the first slice goes in at once";
    EXPECT_LT(*countAtProbe, 2 + names.size()) << "not all of it before the next message";
    ASSERT_EQ(count(), 2 + names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(window.listEntryText(static_cast<int>(i) + 2), names[i]);
    EXPECT_EQ(window.listSelection(), 0);

    // A listing that comes once the window is gone is lost without harm.
    const ListEntryFeed::Sender late = window.listEntrySender();
    DestroyWindow(main);
    std::thread([&] { late.deliver({"late"}); }).join();
    driver::pumpMessages();
}

// A drop by WM_DROPFILES, the route of an elevated window, reaches the same import as an OLE drop: the
// same question, then the files read in the list's order.
TEST_F(MainWindowTest, DropFilesMessageImportsTheFilesOnlyOnItsRoute) {
    const OleScope ole;
    EditorController controller{window};
    EditorCommands commands{window, controller};
    window.connect(controller, commands, OfferActions{}, WindowLifecycle{});
    const TempFolder folder;
    const Text one = folder / "one.txt", two = folder / "\x81\x5C two.txt";
    writeFileBytes(one, "5.5.5.5 one");
    writeFileBytes(two, "6.6.6.6 two");
    HWND main = window.windowHandle();

    // The OLE route leaves the message alone: not accepted, nothing asked (the list is the test's to free).
    window.acceptDrops(DropRoute::OleTarget);
    EXPECT_FALSE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    HDROP ignored = makeDrop({one});
    SendMessageA(main, WM_DROPFILES, reinterpret_cast<WPARAM>(ignored), 0);
    EXPECT_TRUE(driver::noMessageBoxFor(GetCurrentProcessId(), 300));
    EXPECT_EQ(window.editorText(), L"");
    GlobalFree(ignored);

    RevokeDragDrop(main);
    window.acceptDrops(DropRoute::DropFilesMessage);
    EXPECT_TRUE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    driver::BoxAnswerer user({IDNO});
    // The window frees the list it was handed (DragFinish).
    SendMessageA(main, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({one, two})), 0);
    const std::vector<driver::Box> boxes = user.stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, shown::appendQuestion);
    EXPECT_EQ(window.editorText(), L"5.5.5.5 one\r\n6.6.6.6 two");
}

// The window as it runs elevated: every reaction connected, drops by WM_DROPFILES.
class ElevatedWindowTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window.connect(controller, commands, OfferActions{}, WindowLifecycle{});
        window.acceptDrops(DropRoute::DropFilesMessage);
        writeFileBytes(one, "1.1.1.1 one");
        writeFileBytes(two, "2.2.2.2 two");
    }
    const OleScope ole;
    EditorController controller{window};
    EditorCommands commands{window, controller};
    const TempFolder folder;
    const Text one = folder / "one.txt", two = folder / "two.txt";
    HWND main() const { return window.windowHandle(); }
};

// Any process below may post WM_DROPFILES with any value. None of these is a live global block holding a
// well-formed list: each changes nothing, nothing is freed, and the window goes on taking real drops.
TEST_F(ElevatedWindowTest, ForgedDropFilesValuesChangeNothingAndAreNeverFreed) {
    // A well-formed list of a real file, in the program's memory but in no global block.
    const std::vector<char> list = dropFilesBlock({one});
    std::array<char, 1024> onStack{};
    ASSERT_LE(list.size(), onStack.size());
    std::memcpy(onStack.data(), list.data(), list.size());
    std::vector<char> onHeap = list;
    // A block freed before the message comes.
    HGLOBAL freed = makeDrop({one});
    ASSERT_EQ(GlobalFree(freed), nullptr);
    // A live block whose list starts past its end.
    HGLOBAL outOfRange = makeDrop({one});
    const SIZE_T size = GlobalSize(outOfRange);
    auto* header = static_cast<DROPFILES*>(GlobalLock(outOfRange));
    header->pFiles = static_cast<DWORD>(size + 16);
    GlobalUnlock(outOfRange);

    const std::pair<const char*, WPARAM> forged[] = {
        {"stack", reinterpret_cast<WPARAM>(onStack.data())},
        {"heap", reinterpret_cast<WPARAM>(onHeap.data())},
        {"code", reinterpret_cast<WPARAM>(&makeDrop)},
        {"random 1", 1},
        {"random 2", 0x12345678},
        {"random 3", static_cast<WPARAM>(0xDEADBEEFu)},
        {"random 4", ~WPARAM{0}},
        {"random 5", 0x7FFE0000},
        {"freed", reinterpret_cast<WPARAM>(freed)},
        {"pFiles out of range", reinterpret_cast<WPARAM>(outOfRange)},
    };
    driver::BoxAnswerer user({});
    for (const auto& [what, value] : forged) {
        EXPECT_EQ(SendMessageA(main(), WM_DROPFILES, value, 0), 0) << what;
        DWORD_PTR ignored = 0;
        EXPECT_TRUE(SendMessageTimeoutA(main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored)) << what;
    }
    EXPECT_TRUE(user.stop().empty()) << "no forged drop was taken";
    EXPECT_EQ(window.editorText(), L"");
    EXPECT_EQ(std::vector<char>(onStack.begin(), onStack.begin() + static_cast<long>(list.size())), list);
    EXPECT_EQ(onHeap, list);
    EXPECT_NE(GlobalFlags(outOfRange), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "left to its sender";
    EXPECT_EQ(GlobalFree(outOfRange), nullptr);

    driver::BoxAnswerer real({IDNO});
    SendMessageA(main(), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({one})), 0);
    const std::vector<driver::Box> boxes = real.stop();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, shown::appendQuestion);
    EXPECT_EQ(window.editorText(), L"1.1.1.1 one");
}

// A drop posted while a box is up would run inside the box's loop, in the middle of the reaction that
// opened it: it is ignored, and its list, which passes the checks, is freed all the same.
TEST_F(ElevatedWindowTest, ADropArrivingWhileABoxIsUpIsIgnoredAndItsListFreed) {
    struct Opener {
        const char* what;
        UINT message;
        std::function<WPARAM()> wParam;
        int answer;
    };
    const Opener openers[] = {
        {"another drop's question", WM_DROPFILES, [&] { return reinterpret_cast<WPARAM>(makeDrop({one})); },
         IDNO},
        {"the About box", WM_COMMAND, [] { return static_cast<WPARAM>(CommandId::about); }, IDOK},
    };
    for (const Opener& opener : openers) {
        HGLOBAL late = makeDrop({two});
        bool freedWhileUp = false;
        driver::BoxAnswerer user({opener.answer}, [&] {
            PostMessageA(main(), WM_DROPFILES, reinterpret_cast<WPARAM>(late), 0);
            freedWhileUp = driver::waitUntil([&] { return GlobalFlags(late) == GMEM_INVALID_HANDLE; });
        });
        SendMessageA(main(), opener.message, opener.wParam(), 0);
        const std::vector<driver::Box> boxes = user.stop();
        EXPECT_TRUE(freedWhileUp) << opener.what;
        EXPECT_EQ(boxes.size(), 1u) << opener.what << ": the late drop asked nothing";
        EXPECT_EQ(window.editorText(), L"1.1.1.1 one") << opener.what;
    }
}

TEST_F(MainWindowTest, EditorHoldsLargeTextsUnchangedAndStartsLockedAndEmpty) {
    EXPECT_EQ(window.editorText(), L"");
    HWND editor = GetDlgItem(GetDlgItem(window.windowHandle(), ControlId::editorGroup), ControlId::editor);
    const auto readOnly = [&] { return (GetWindowLongA(editor, GWL_STYLE) & ES_READONLY) != 0; };
    EXPECT_TRUE(readOnly());
    // More than goes in whole: the text goes in between messages, and the lock waits for the whole text.
    // Characters of every script, not only those of the ANSI code page, in the first slice; plain lines
    // after them, as other planes make an edit control many times slower in the emulated 32-bit stage.
    WideText large;
    while (large.size() < TextSlices::firstBudget)
        large += L"127.0.0.1\tname\r\n# 注释 かな 한국어 \U0001F600\r\n";
    while (large.size() <= TextSlices::wholeBudget)
        large += L"0.0.0.0 ads.tracker.example\r\n";
    window.writeEditorText(large);
    EXPECT_EQ(window.editorText(), large) << "whole for every reader from the start";
    window.setEditorReadOnly(false);
    EXPECT_TRUE(readOnly()) << "unlocked before the text is whole";
    EXPECT_TRUE(driver::waitUntil([&] { return !readOnly(); }, 60000, 1));
    WideText shown(static_cast<std::size_t>(GetWindowTextLengthW(editor)) + 1, L'\0');
    shown.resize(
        static_cast<std::size_t>(GetWindowTextW(editor, shown.data(), static_cast<int>(shown.size()))));
    EXPECT_EQ(shown, large);
    EXPECT_EQ(window.editorText(), large);
    EXPECT_FALSE(window.isManualEditChecked());
}

// A right button press in the list opens the context menu at the point; the selection stays. The list
// items follow 删除 and 新建, and "更新" is greyed while the selection is no subscription.
TEST_F(MainWindowTest, RightButtonInTheListOffersDeleteAndNewAtThePoint) {
    HWND list =
        GetDlgItem(GetDlgItem(window.windowHandle(), ControlId::profileGroup), ControlId::profileList);
    window.show();
    std::vector<Text> items;
    UINT updateState = 0;
    RECT shown{};
    std::thread user([&] {
        HWND popup = nullptr;
        for (int i = 0; i < 250 && !popup; ++i) {
            popup = FindWindowA("#32768", nullptr);
            if (!popup || !IsWindowVisible(popup)) popup = nullptr, Sleep(20);
        }
        if (!popup) return;
        const auto menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
        items = itemsOf(menu);
        updateState = GetMenuState(menu, 3, MF_BYPOSITION);
        GetWindowRect(popup, &shown);
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    SendMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 20));
    user.join();
    EXPECT_EQ(window.listSelection(), 0);
    POINT corner{10, 20};
    ClientToScreen(list, &corner);
    EXPECT_EQ(items, (std::vector<Text>{"删除", "新建", "订阅", "更新"}));
    EXPECT_TRUE(updateState != static_cast<UINT>(-1) && (updateState & MF_GRAYED));
    EXPECT_EQ(shown.left, corner.x);
    EXPECT_EQ(shown.top, corner.y);
}

} // namespace
