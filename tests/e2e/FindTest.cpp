// Find, replace and go to a line: keys of the main window and the system's own Find and Replace dialogs.
#include "core/FileIo.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/support/ShownTexts.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace driver;

class FindInEditor : public RunFixture {
  protected:
    FindInEditor() : RunFixture("find") {}

    // The editor's selection; the texts here are short enough for the message's 16-bit halves.
    std::pair<std::size_t, std::size_t> selection() const {
        const auto both = static_cast<DWORD>(SendMessageA(editor, EM_GETSEL, 0, 0));
        return {LOWORD(both), HIWORD(both)};
    }
    bool selectionBecomes(std::size_t start, std::size_t length) {
        return waitUntil([&] { return selection() == std::pair(start, start + length); });
    }
    HWND control(HWND dialog, int id) const { return GetDlgItem(dialog, id); }
    // Until the window's thread is back in its message loop: the reaction under way has ended.
    void windowCaughtUp() const {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, defaultTimeout, &ignored);
    }
    std::optional<Box> answeredBox() {
        std::optional<Box> box = answerNextBox(processId(), IDOK);
        if (box) waitUntil([&] { return !IsWindow(box->window); });
        return box;
    }
};

TEST_F(FindInEditor, FindsNextAndPreviousWrappingAtTheEndsAndEscClosesOnlyTheDialog) {
    const WideText text = L"0.0.0.0 ads.one\r\n0.0.0.0 Ads.two\r\n0.0.0.0 ads.three\r\n";
    const std::size_t one = text.find(L"ads.one"), two = text.find(L"Ads.two"),
                      three = text.find(L"ads.three");
    ASSERT_TRUE(startShowing("0.0.0.0 ads.one\r\n0.0.0.0 Ads.two\r\n0.0.0.0 ads.three\r\n", text));
    ASSERT_TRUE(bringToForeground(main));

    pressKey('F', false, true);
    HWND find = waitForFindDialog(processId());
    ASSERT_TRUE(find);
    setEditText(control(find, FindDialogId::what), "ADS");
    // Down from the caret at the start, either case, round past the end.
    for (const std::size_t match : {one, two, three, one}) {
        answer(find, IDOK);
        EXPECT_TRUE(selectionBecomes(match, 3)) << match;
    }

    ASSERT_TRUE(bringToForeground(find));
    pressKey(VK_ESCAPE);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(find); }));
    // The window is still there and takes F3 (down) and Shift+F3 (up), round past the start.
    ASSERT_TRUE(bringToForeground(main));
    pressKey(VK_F3);
    EXPECT_TRUE(selectionBecomes(two, 3));
    pressKey(VK_F3, true);
    EXPECT_TRUE(selectionBecomes(one, 3));
    pressKey(VK_F3, true);
    EXPECT_TRUE(selectionBecomes(three, 3));
    EXPECT_FALSE(program->waitForExit(0));

    // The selection fills the find box; the case and the direction as the dialog sets them.
    pressKey('F', false, true);
    find = waitForFindDialog(processId());
    ASSERT_TRUE(find);
    EXPECT_EQ(editTextOf(control(find, FindDialogId::what)), "ads");
    PostMessageA(control(find, FindDialogId::matchCase), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil([&] {
        return SendMessageA(control(find, FindDialogId::matchCase), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }));
    setEditText(control(find, FindDialogId::what), "Ads");
    answer(find, IDOK);
    EXPECT_TRUE(selectionBecomes(two, 3));
    setEditText(control(find, FindDialogId::what), "ads");
    PostMessageA(control(find, FindDialogId::up), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitUntil(
        [&] { return SendMessageA(control(find, FindDialogId::up), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    answer(find, IDOK);
    EXPECT_TRUE(selectionBecomes(one, 3));

    setEditText(control(find, FindDialogId::what), "ADS");
    answer(find, IDOK);
    const std::optional<Box> box = answeredBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::notFound("ADS"));
    EXPECT_EQ(selection(), std::pair(one, one + 3));
}

// Lines that end with LF alone show with CR LF; a save after the replacements keeps their LF, and the
// bytes of every line the replacements left alone.
TEST_F(FindInEditor, ReplacesOnlyWhenUnlockedAndASaveKeepsTheUntouchedBytes) {
    const Text hosts = "0.0.0.0 ads.one\n# 中文 ads\n\n10.0.0.1 intranet # ADS\n";
    const WideText text = L"0.0.0.0 ads.one\r\n# 中文 ads\r\n\r\n10.0.0.1 intranet # ADS\r\n";
    ASSERT_TRUE(startShowing(hosts, text));
    ASSERT_TRUE(bringToForeground(main));

    pressKey('H', false, true);
    std::optional<Box> box = answeredBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::replaceLocked);
    windowCaughtUp();
    EXPECT_FALSE(findFindDialog(processId(), true));
    EXPECT_EQ(editCharactersOf(editor), text);

    ASSERT_TRUE(unlockEditor());
    ASSERT_TRUE(bringToForeground(main));
    pressKey('H', false, true);
    HWND replace = waitForFindDialog(processId(), true);
    ASSERT_TRUE(replace);
    setEditText(control(replace, FindDialogId::what), "ads");
    setEditText(control(replace, FindDialogId::with), "blocked");
    // Replace selects the first match, replaces it on the next press and selects the one after.
    answer(replace, FindDialogId::replace);
    EXPECT_TRUE(selectionBecomes(text.find(L"ads"), 3));
    answer(replace, FindDialogId::replace);
    const WideText once = L"0.0.0.0 blocked.one\r\n# 中文 ads\r\n\r\n10.0.0.1 intranet # ADS\r\n";
    EXPECT_TRUE(waitUntil([&] { return editCharactersOf(editor) == once; }));
    EXPECT_TRUE(selectionBecomes(once.find(L"ads"), 3));

    answer(replace, FindDialogId::replaceAll);
    EXPECT_TRUE(waitUntil([&] {
        return editCharactersOf(editor) ==
               L"0.0.0.0 blocked.one\r\n# 中文 blocked\r\n\r\n10.0.0.1 intranet # blocked\r\n";
    }));
    answer(replace, IDCANCEL);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(replace); }));

    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{shown::saveDone});
    EXPECT_EQ(readFileBytes(savedHostsPath()),
              "0.0.0.0 blocked.one\n# 中文 blocked\n\n10.0.0.1 intranet # blocked\n");
}

TEST_F(FindInEditor, GoesToTheStartOfALineAndShowsIt) {
    Text hosts;
    WideText text;
    for (int i = 1; i <= 80; ++i) {
        const std::string line = "10.0.0." + std::to_string(i) + " host" + std::to_string(i) + "\r\n";
        hosts += line;
        text += WideText(line.begin(), line.end());
    }
    ASSERT_TRUE(startShowing(hosts, text));
    ASSERT_TRUE(bringToForeground(main));
    const auto goTo = [&](const Text& typed) {
        pressKey('G', false, true);
        HWND prompt = waitForPrompt(processId());
        if (!prompt) return false;
        EXPECT_EQ(windowTextOf(prompt), shown::lineCaption);
        setEditText(GetDlgItem(prompt, PromptId::input), typed);
        answer(prompt, IDOK);
        return waitUntil([&] { return !IsWindow(prompt); });
    };

    ASSERT_TRUE(goTo("70"));
    const std::size_t start = text.find(L"10.0.0.70 ");
    EXPECT_TRUE(selectionBecomes(start, 0));
    EXPECT_TRUE(waitUntil([&] { return focusOf(main) == editor; }));
    // Scrolled down until the line is in view.
    EXPECT_GT(SendMessageA(editor, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    const auto shownAt = static_cast<short>(HIWORD(SendMessageA(editor, EM_POSFROMCHAR, start, 0)));
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_GE(shownAt, 0);
    EXPECT_LT(shownAt, client.bottom);

    // Past the last line: the last one, the empty line after the final break.
    ASSERT_TRUE(goTo("999"));
    EXPECT_TRUE(selectionBecomes(text.size(), 0));

    ASSERT_TRUE(goTo("x1"));
    const std::optional<Box> box = answeredBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::badLineNumber);
    EXPECT_EQ(selection(), std::pair(text.size(), text.size()));
}

} // namespace
