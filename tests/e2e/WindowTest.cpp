// Drives the real Quillane.exe from outside, as a user would. The program reads the prefix's own system
// hosts file and saves to %windir%, which each test points at a throw-away folder.
#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/Screenshot.h"
#include "tests/support/FileListData.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/support/ShownTexts.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace driver;

// The screen's device context, for as long as the object lives.
struct ScreenDc {
    ScreenDc() : dc(GetDC(nullptr)) {}
    ~ScreenDc() { ReleaseDC(nullptr, dc); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC dc;
};

class Quillane : public RunFixture {
  protected:
    Quillane() : RunFixture("e2e") {}

    // The fixed entries followed by the profile files in the order the file system gives them.
    std::vector<Text> expectedEntries() {
        std::vector<Text> entries{shown::current, shown::preset};
        FileIo::listFiles(runFolder + "\\diy\\*", [&](const Text& name) { entries.push_back(name); });
        return entries;
    }

    // Presses Tab until `control` has the focus; the ring has six places. Each press is waited for by
    // its effect, the focus moving on, so that no press is taken for a lost one and repeated.
    bool tabTo(HWND control) {
        for (int i = 0; i < 6 && focusOf(main) != control; ++i) {
            const HWND before = focusOf(main);
            pressKey(VK_TAB);
            if (!waitUntil([&] { return focusOf(main) != before; })) return false;
        }
        return focusOf(main) == control;
    }

    // Real input arrives later on a busy machine: wait for its effect.
    bool focusBecomes(HWND control) {
        return waitUntil([&] { return focusOf(main) == control; });
    }
    bool editorTextBecomes(const Text& text) {
        return waitUntil([&] { return editTextOf(editor) == text; });
    }

    // The colour the screen shows at (x, y) of the main window's client area, read until it is `expected`
    // or the time is up: the window paints on its own thread, and Wine puts the pixels on the screen
    // after that, later on a busy machine.
    COLORREF pixelBecomes(int x, int y, COLORREF expected) {
        POINT at{x, y};
        ClientToScreen(main, &at);
        COLORREF shown = CLR_INVALID;
        waitUntil([&] {
            const ScreenDc screen;
            shown = GetPixel(screen.dc, at.x, at.y);
            return shown == expected;
        });
        return shown;
    }

    std::optional<DWORD> exitAfter(DWORD timeoutMs = defaultTimeout) {
        return program->waitForExit(timeoutMs);
    }
};

TEST_F(Quillane, StartsWithTheSystemHostsTextAndTheProfilesInTheirInitialState) {
    const Text hosts = "127.0.0.1       localhost\r\n# 中文注释\r\n10.0.0.1 intranet";
    systemHosts.write(hosts);
    // A run folder whose name has spaces and 乗 (81 5C): its trail byte must not split the path.
    prepare("run folder \x81\x5C");
    addProfile("b-profile", "b");
    addProfile("a-profile", "a");
    addProfile("办公", "c");
    launch();

    const std::vector<Text> expected = expectedEntries();
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_TRUE(waitForEntries(expected.size()));
    EXPECT_EQ(listEntries(list), expected);
    EXPECT_EQ(listSelection(list), 0);
    EXPECT_EQ(editTextOf(editor), hosts);
    EXPECT_TRUE(hasStyle(editor, ES_READONLY));
    EXPECT_EQ(SendMessageA(manualEdit, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_FALSE(IsWindowEnabled(saveProfile));
    EXPECT_TRUE(IsWindowEnabled(saveSystem) && IsWindowEnabled(fillXp));
    EXPECT_TRUE(focusBecomes(fillXp));

    EXPECT_EQ(windowTextOf(main), "Quillane");
    EXPECT_EQ(windowTextOf(saveProfile), "保存自定hosts");
    EXPECT_EQ(windowTextOf(saveSystem), "保存到系统");
    EXPECT_EQ(windowTextOf(fillXp), "填入xp默认hosts");
    EXPECT_EQ(windowTextOf(manualEdit), "可以人工修改");
    EXPECT_EQ(windowTextOf(findControl(main, ControlId::profileGroup)), "自定hosts表");
    EXPECT_EQ(windowTextOf(findControl(main, ControlId::editorGroup)), "hosts");

    RECT frame{};
    GetWindowRect(main, &frame);
    EXPECT_EQ(frame.right - frame.left, 661);
    EXPECT_EQ(frame.bottom - frame.top, 484);
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - 661) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - 484) / 2);
    EXPECT_FALSE(hasStyle(main, WS_THICKFRAME));
    EXPECT_FALSE(hasStyle(main, WS_MAXIMIZEBOX));
    EXPECT_TRUE(hasStyle(main, WS_MINIMIZEBOX));
    // The editor sits at (142, 9) of the client area, the list at (6, 13).
    for (const auto& [control, x, y, w, h] :
         std::vector<std::tuple<HWND, int, int, int, int>>{{editor, 142, 9, 505, 415},
                                                           {list, 6, 13, 125, 251},
                                                           {saveProfile, 5, 303, 130, 39},
                                                           {saveSystem, 5, 388, 130, 39},
                                                           {fillXp, 5, 345, 130, 39},
                                                           {manualEdit, 17, 281, 96, 15}}) {
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, x);
        EXPECT_EQ(r.top, y);
        EXPECT_EQ(r.right - r.left, w);
        EXPECT_EQ(r.bottom - r.top, h);
    }
    driver::Screenshot(main).save("main-window-after-start.bmp");
    // Colours as drawn: inside a group box the window's face colour, the read-only editor white. The
    // window and its controls paint now, before the pixels are read.
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(pixelBecomes(4, 150, GetSysColor(COLOR_BTNFACE)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixelBecomes(141, 300, GetSysColor(COLOR_BTNFACE)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixelBecomes(400, 300, RGB(255, 255, 255)), RGB(255, 255, 255));

    // Log-off asks the close-time question, is never refused and does not close the window by itself.
    std::thread answerer([this] { EXPECT_TRUE(answerNextBox(processId(), IDNO)); });
    EXPECT_EQ(SendMessageA(main, WM_QUERYENDSESSION, 0, 0), TRUE);
    answerer.join();
    EXPECT_TRUE(IsWindowVisible(main));

    PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0); // the title bar's close button
    EXPECT_TRUE(answerNextBox(processId(), IDNO));  // the close-time offer
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(Quillane, StartsEmptyWithoutHostsFileOrProfileFolder) {
    systemHosts.remove();
    prepare();
    launch();
    pause(500); // a listing worker would have appended by now
    EXPECT_EQ(listEntries(list), (std::vector<Text>{shown::current, shown::preset}));
    EXPECT_EQ(listSelection(list), 0);
    EXPECT_EQ(editTextOf(editor), "");
    EXPECT_FALSE(IsWindowEnabled(saveProfile));
    EXPECT_TRUE(hasStyle(editor, ES_READONLY));
}

TEST_F(Quillane, ShowsAHostsFileOver64KilobytesWhole) {
    Text hosts;
    for (int i = 0; hosts.size() < 100 * 1024; ++i)
        hosts += "127.0.0.1 host" + std::to_string(i) + ".example\r\n";
    systemHosts.write(hosts);
    prepare();
    launch();
    EXPECT_EQ(editTextOf(editor), hosts);
}

TEST_F(Quillane, SavesChineseTextFromTheEditorByteForByte) {
    // The editor's text is read back through the control for the save: every GBK byte must survive it.
    const Text hosts = "# 中文注释：广告屏蔽\r\n127.0.0.1 localhost\r\n0.0.0.0 ads.example # 办公\r\n";
    systemHosts.write(hosts);
    prepare();
    launch();
    ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == hosts; }));

    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    const std::optional<Box> box = waitForMessageBox(processId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    EXPECT_EQ(readFileBytes(savedHostsPath()), hosts);
    answer(box->window, IDOK);
}

TEST_F(Quillane, TypicalRoadSavesAProfileToTheSystemAndMarksItOnlyAfterTheBox) {
    systemHosts.write("127.0.0.1 localhost");
    prepare();
    addProfile("work", "10.1.1.1 build");
    launch();
    ASSERT_TRUE(waitForEntries(3));

    clickListEntry(list, 2);
    ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == "10.1.1.1 build"; }));
    EXPECT_TRUE(IsWindowEnabled(saveProfile));

    SendMessageA(manualEdit, BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !hasStyle(editor, ES_READONLY); }));
    ASSERT_TRUE(bringToForeground(main));
    ASSERT_TRUE(tabTo(editor));
    SendMessageA(editor, EM_SETSEL, 0, 0);
    typeText("zz");
    EXPECT_TRUE(editorTextBecomes("zz10.1.1.1 build")) << editTextOf(editor);

    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    const std::optional<Box> box = waitForMessageBox(processId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    EXPECT_EQ(box->caption, shown::doneCaption);
    EXPECT_EQ(readFileBytes(savedHostsPath()), "zz10.1.1.1 build");
    EXPECT_EQ(FileIo::getAttributes(savedHostsPath()) & ~0x20, 0) << "not System while the box is up";
    answer(box->window, IDOK);
    EXPECT_TRUE(waitUntil([&] { return (FileIo::getAttributes(savedHostsPath()) & ~0x20) == 4; }));
    EXPECT_EQ(readFileBytes(runFolder + "\\diy\\work"), "10.1.1.1 build") << "the profile is not touched";
    EXPECT_EQ(readFileBytes(SystemHostsGuard::path()), "127.0.0.1 localhost") << "saves follow windir";
}

// The preset saved over the user's own hosts file keeps that file as a profile, and the ordinary road
// (select it, 保存到系统) brings it back byte for byte.
TEST_F(Quillane, SavingThePresetKeepsTheReplacedHostsFileAndItsProfileRestoresIt) {
    const Text own = "127.0.0.1 localhost\r\n# \xCE\xD2\xB5\xC4 entries\r\n10.2.2.2 intranet\r\n";
    const Text& kept = shown::keptSystemHosts;
    systemHosts.write(own);
    prepare();
    writeFileBytes(savedHostsPath(), own);
    launch();
    ASSERT_TRUE(editorTextBecomes(own));

    clickListEntry(list, 1);
    ASSERT_TRUE(editorTextBecomes(BuiltinTexts::adBlockPreset()));
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    std::optional<Box> box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    EXPECT_EQ(readFileBytes(savedHostsPath()), BuiltinTexts::adBlockPreset());
    EXPECT_EQ(readFileBytes(runFolder + "\\diy\\" + kept), own);
    ASSERT_TRUE(waitForEntries(3));
    EXPECT_EQ(listEntries(list), (std::vector<Text>{shown::current, shown::preset, kept}));

    clickListEntry(list, 2);
    ASSERT_TRUE(editorTextBecomes(own));
    EXPECT_TRUE(waitUntil([&] { return (FileIo::getAttributes(savedHostsPath()) & ~0x20) == 4; }));
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    EXPECT_EQ(readFileBytes(savedHostsPath()), own);
    EXPECT_EQ(readFileBytes(runFolder + "\\diy\\" + kept), BuiltinTexts::adBlockPreset())
        << "replaced at each save that replaces other bytes";
    EXPECT_EQ(listCount(), 3u);
}

TEST_F(Quillane, KeyboardRunsTheTabRingAndEnterOnlyBreaksLinesInTheUnlockedEditor) {
    systemHosts.write("x");
    prepare();
    launch();
    ASSERT_TRUE(bringToForeground(main));
    ASSERT_TRUE(focusBecomes(fillXp));
    // 按钮2 is disabled, so the ring is 按钮29, hosts, 按钮30, 选择框12, 列表框1.
    for (HWND expected : {editor, saveSystem, manualEdit, list, fillXp}) {
        pressKey(VK_TAB);
        EXPECT_TRUE(focusBecomes(expected));
    }
    pressKey(VK_TAB, true);
    EXPECT_TRUE(focusBecomes(list));
    pressKey(VK_TAB, true);
    EXPECT_TRUE(focusBecomes(manualEdit));
    pressKey(VK_TAB, true);
    EXPECT_TRUE(focusBecomes(saveSystem));
    pressKey(VK_TAB, true);
    ASSERT_TRUE(focusBecomes(editor));

    SendMessageA(editor, EM_SETSEL, 1, 1);
    pressKey(VK_RETURN);
    pressKey(VK_TAB); // the Tab is handled after the Enter: once it has moved on, the Enter was seen
    ASSERT_TRUE(focusBecomes(saveSystem));
    EXPECT_EQ(editTextOf(editor), "x") << "the locked editor takes no line break";
    pressKey(VK_SPACE); // 按钮30 has the focus: Space saves
    ASSERT_TRUE(answerNextBox(processId(), IDOK));
    ASSERT_TRUE(bringToForeground(main));
    EXPECT_TRUE(focusBecomes(saveSystem)) << "the focus comes back to the control that had it";
    pressKey(VK_TAB);
    ASSERT_TRUE(focusBecomes(manualEdit));
    pressKey(VK_SPACE); // unlocks
    EXPECT_TRUE(waitUntil([&] { return !hasStyle(editor, ES_READONLY); }));
    pressKey(VK_TAB, true);
    ASSERT_TRUE(focusBecomes(saveSystem));
    pressKey(VK_TAB, true);
    ASSERT_TRUE(focusBecomes(editor));
    SendMessageA(editor, EM_SETSEL, 1, 1);
    pressKey(VK_RETURN);
    EXPECT_TRUE(editorTextBecomes("x\r\n"));
    pressKey(VK_TAB);
    EXPECT_TRUE(focusBecomes(saveSystem));
    EXPECT_EQ(editTextOf(editor), "x\r\n") << "Tab inserts nothing";

    pressKey(VK_ESCAPE);
    EXPECT_TRUE(answerNextBox(processId(), IDNO)); // the close-time offer
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(Quillane, MenuItemsRunTheirCommands) {
    systemHosts.write("127.0.0.1 localhost");
    prepare();
    launch();
    const Text importFile = folder / "import me.txt";
    writeFileBytes(importFile, "1.2.3.4 imported");

    // 常用操作 / 保存
    ASSERT_TRUE(chooseMenuItem(main, 0, 0));
    std::optional<Box> box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    EXPECT_EQ(readFileBytes(savedHostsPath()), "127.0.0.1 localhost");

    // 常用操作 / 导入hosts: replace, then append, then cancel with the last path remembered.
    ASSERT_TRUE(chooseMenuItem(main, 0, 1));
    HWND open = waitForOpenDialog(processId());
    ASSERT_TRUE(open);
    EXPECT_EQ(editTextOf(openDialogFileNameBox(open)), "");
    setEditText(openDialogFileNameBox(open), importFile);
    answer(open, IDOK);
    box = answerNextBox(processId(), IDNO);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::appendQuestion);
    EXPECT_EQ(box->caption, "信息：");
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == "1.2.3.4 imported"; }));

    ASSERT_TRUE(chooseMenuItem(main, 0, 1));
    open = waitForOpenDialog(processId());
    ASSERT_TRUE(open);
    // The box starts with the last path; Wine opens its folder and keeps the file name in the box.
    const Text remembered = editTextOf(openDialogFileNameBox(open));
    EXPECT_TRUE(!remembered.empty() && importFile.ends_with(remembered)) << remembered;
    answer(open, IDOK);
    ASSERT_TRUE(answerNextBox(processId(), IDYES));
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == "1.2.3.4 imported\r\n1.2.3.4 imported"; }));

    ASSERT_TRUE(chooseMenuItem(main, 0, 1));
    open = waitForOpenDialog(processId());
    ASSERT_TRUE(open);
    answer(open, IDCANCEL);
    EXPECT_TRUE(noMessageBoxFor(processId(), 500));

    // 常用操作 / 导入到自定hosts表
    ASSERT_TRUE(chooseMenuItem(main, 0, 2));
    open = waitForOpenDialog(processId());
    ASSERT_TRUE(open);
    answer(open, IDOK);
    HWND prompt = waitForPrompt(processId());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(windowTextOf(prompt), shown::importNameCaption);
    setEditText(GetDlgItem(prompt, PromptId::input), "导入的");
    answer(prompt, IDOK);
    box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::importDone);
    EXPECT_EQ(readFileBytes(runFolder + "\\diy\\导入的"), "1.2.3.4 imported");
    EXPECT_EQ(listEntries(list).size(), 2u) << "listed only after a restart";

    // 持续运营计划 - 推荐: each offer asks first; Cancel does nothing.
    ASSERT_TRUE(chooseMenuItem(main, 1, 0));
    EXPECT_TRUE(answerNextBox(processId(), IDCANCEL));
    ASSERT_TRUE(chooseMenuItem(main, 1, 1));
    EXPECT_TRUE(answerNextBox(processId(), IDCANCEL));
    EXPECT_TRUE(noMessageBoxFor(processId(), 500));

    // 帮助 / 使用方式, 关于
    ASSERT_TRUE(chooseMenuItem(main, 2, 0));
    box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "除了界面一目了然的使用方法之外\r\n您还可以将自己的Hosts格式的文件拖拽到界面上\r\n这"
                         "样也可以完成导入");
    ASSERT_TRUE(chooseMenuItem(main, 2, 1));
    EXPECT_TRUE(answerNextBox(processId(), IDOK));

    // 常用操作 / 退出: ends at once with 0.
    ASSERT_TRUE(chooseMenuItem(main, 0, 3));
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(Quillane, ContextMenuOpensAtThePointerAndCreatesAndDeletesProfiles) {
    systemHosts.write("");
    prepare();
    addProfile("old", "9.9.9.9 old");
    launch();
    ASSERT_TRUE(waitForEntries(3));
    clickListEntry(list, 2);
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(saveProfile) != FALSE; }));

    // 新建, right-clicked on another entry than the selected one.
    const RECT first = listEntryRect(list, 0);
    const POINT at{first.left + 10, first.top + 3};
    HWND popup = openContextMenu(list, at);
    ASSERT_TRUE(popup);
    RECT menuRect{};
    GetWindowRect(popup, &menuRect);
    POINT corner = at;
    ClientToScreen(list, &corner);
    EXPECT_EQ(menuRect.left, corner.x);
    EXPECT_EQ(menuRect.top, corner.y);
    chooseFromContextMenu(popup, 1);
    HWND prompt = waitForPrompt(processId());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(windowTextOf(prompt), shown::nameCaption);
    setEditText(GetDlgItem(prompt, PromptId::input), "new one");
    answer(prompt, IDOK);
    ASSERT_TRUE(waitForEntries(4));
    EXPECT_EQ(listEntries(list)[3], "new one");
    EXPECT_EQ(listSelection(list), 2) << "the selection stays";
    EXPECT_TRUE(fileExists(runFolder + "\\diy\\new one"));

    // 删除 asks about the selected entry, whatever lies under the pointer; Cancel keeps it.
    popup = openContextMenu(list, at);
    ASSERT_TRUE(popup);
    chooseFromContextMenu(popup, 0);
    std::optional<Box> box = answerNextBox(processId(), IDCANCEL);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "您确定要删除\"old\"吗?");
    EXPECT_TRUE(fileExists(runFolder + "\\diy\\old"));

    popup = openContextMenu(list, at);
    ASSERT_TRUE(popup);
    chooseFromContextMenu(popup, 0);
    ASSERT_TRUE(answerNextBox(processId(), IDOK));
    EXPECT_TRUE(waitForEntries(3));
    EXPECT_FALSE(fileExists(runFolder + "\\diy\\old"));
    EXPECT_EQ(listSelection(list), 0);
    EXPECT_FALSE(IsWindowEnabled(saveProfile));
}

// Elevated, the window takes the shell's drops as WM_DROPFILES, which the system lets through its filter
// (Wine runs every program above medium integrity); otherwise as an OLE target. One route only.
TEST_F(Quillane, DropsTakeTheRouteOfTheIntegrityLevelAndImportFilesInOrder) {
    systemHosts.write("before");
    prepare();
    launch();
    const DWORD integrity = integrityLevelOf(processId());
    ASSERT_NE(integrity, 0u);
    EXPECT_EQ(dropsByMessage(), integrity > SECURITY_MANDATORY_MEDIUM_RID);
    EXPECT_EQ(GetPropA(main, "OleDropTargetInterface") != nullptr, !dropsByMessage());

    const Text one = folder / "dropped one.txt";
    writeFileBytes(one, "5.5.5.5 dropped");
    std::vector<Box> boxes = dropFiles({one}, {IDNO});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, shown::appendQuestion);
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == "5.5.5.5 dropped"; }));

    // Several files import in order, joined by a line break.
    const Text two = folder / "dropped \x81\x5C two.txt";
    writeFileBytes(two, "6.6.6.6 second");
    boxes = dropFiles({one, two}, {IDYES});
    ASSERT_EQ(boxes.size(), 1u);
    const Text afterBoth = "5.5.5.5 dropped\r\n5.5.5.5 dropped\r\n6.6.6.6 second";
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == afterBoth; })) << editTextOf(editor);

    // An empty list asks nothing and changes nothing. Wine hands an empty drag over as a block that ends
    // right after its first zero, without the list's closing one.
    const std::vector<Box> none = dropFiles({});
    EXPECT_TRUE(none.empty()) << none.front().text;
    EXPECT_EQ(editTextOf(editor), afterBoth);
    EXPECT_TRUE(fileExists(one)) << "the source keeps its file";
}

TEST_F(Quillane, EscapeClosesWithExitCodeZero) {
    systemHosts.write("");
    prepare();
    launch();
    ASSERT_TRUE(bringToForeground(main));
    pressKey(VK_ESCAPE);
    EXPECT_TRUE(answerNextBox(processId(), IDNO)); // the close-time offer
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

} // namespace
