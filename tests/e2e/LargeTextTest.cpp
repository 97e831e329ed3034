// A large hosts text goes into the editor while the window answers: shown first, then filled, and whole
// for every reader whatever happens during the load.
#include "core/BuiltinTexts.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestTexts.h"
#include "tests/support/ShownTexts.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace driver;

const Text editorCaption = "hosts";

// About 4 MB: a single WM_SETTEXT of it holds Wine's edit control for seconds, which one ping would see.
Text largeHosts() {
    return "# 中文注释：大文件\r\n" + hostsLines("127.0.0.%d host%07d.example.com\r\n", 4 * 1024 * 1024) +
           "0.0.0.0 最后一行";
}

class LargeText : public RunFixture {
  protected:
    LargeText() : RunFixture("e2e-large") {}

    void launchWith(const Text& hosts) {
        systemHosts.write(hosts);
        prepare();
        launch();
        group = findControl(main, ControlId::editorGroup);
        ASSERT_TRUE(group);
    }

    // The window shows before the system text is read; once it answers, its message loop runs, and the
    // text has been read and is going in.
    void waitUntilItAnswers() {
        DWORD_PTR ignored = 0;
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, defaultTimeout, &ignored));
    }

    // The progress the editor's caption shows, -1 when it shows its own caption.
    int loadingPercent() const {
        const Text caption = windowTextOf(group);
        if (caption.rfind(shown::loadingPrefix, 0) != 0) return -1;
        return std::atoi(caption.c_str() + shown::loadingPrefix.size());
    }

    // Until the whole text is in: the caption is the editor's own again and the length is the text's.
    bool waitForWhole(const Text& text) {
        return waitUntil([&] { return loadingPercent() < 0 && editorLength() == text.size(); }, 600000);
    }

    HWND group = nullptr;
};

TEST_F(LargeText, ShowsTheWindowFirstThenTheWholeTextWhileAnsweringAndActsOnTheWholeText) {
    const Text hosts = largeHosts();
    launchWith(hosts);
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(editorLength(), hosts.size()) << "the window showed only once its text was whole";
    waitUntilItAnswers();
    ASSERT_GE(loadingPercent(), 0) << "the text went in whole before the window answered";

    // Mid-load: the box unlocks only once the text is whole, and a save writes the whole text.
    PostMessageA(manualEdit, BM_CLICK, 0, 0);
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    const std::optional<Box> box = waitForMessageBox(processId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::saveDone);
    ASSERT_GE(loadingPercent(), 0) << "the text was whole before the save: make it larger";
    EXPECT_EQ(SendMessageA(manualEdit, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(hasStyle(editor, ES_READONLY));
    answer(box->window, IDOK);
    EXPECT_EQ(readFileBytes(savedHostsPath()), hosts);

    int pings = 0, lastPercent = 0;
    DWORD slowest = 0;
    const bool whole = waitUntil(
        [&] {
            const DWORD before = GetTickCount();
            DWORD_PTR ignored = 0;
            if (!SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored)) {
                ADD_FAILURE() << "no answer within 5 s at " << editorLength() << " characters";
                return true;
            }
            slowest = std::max(slowest, GetTickCount() - before);
            ++pings;
            const int percent = loadingPercent();
            EXPECT_GE(percent < 0 ? 100 : percent, lastPercent) << "the progress goes back";
            lastPercent = percent < 0 ? 100 : percent;
            return percent < 0 && editorLength() == hosts.size();
        },
        600000, 10);
    ASSERT_TRUE(whole);
    figure("%d pings answered while a %zu MB text went in, the slowest in %lu ms", pings, hosts.size() >> 20,
           static_cast<unsigned long>(slowest));

    // As one WM_SETTEXT leaves it: the caret at the start, shown from the top, nothing to undo.
    EXPECT_TRUE(editTextOf(editor) == hosts);
    EXPECT_EQ(windowTextOf(group), editorCaption);
    EXPECT_EQ(SendMessageA(editor, EM_GETSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(editor, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(SendMessageA(editor, EM_CANUNDO, 0, 0), 0);
    EXPECT_EQ(SendMessageA(editor, EM_GETMODIFY, 0, 0), 0);
    EXPECT_FALSE(hasStyle(editor, ES_READONLY)) << "the box asked for an editable editor";
}

TEST_F(LargeText, SwitchingAwayMidLoadShowsTheOtherEntryAndKeepsTheCurrentBufferWhole) {
    const Text hosts = largeHosts();
    launchWith(hosts);
    ASSERT_FALSE(HasFailure());
    waitUntilItAnswers();
    ASSERT_GE(loadingPercent(), 0);

    clickListEntry(list, 1);
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == BuiltinTexts::adBlockPreset(); }));
    EXPECT_EQ(windowTextOf(group), editorCaption);

    clickListEntry(list, 0);
    ASSERT_TRUE(waitForWhole(hosts));
    EXPECT_TRUE(editTextOf(editor) == hosts);
}

TEST_F(LargeText, ClosingMidLoadEndsTheProcessCleanly) {
    launchWith(largeHosts());
    ASSERT_FALSE(HasFailure());
    waitUntilItAnswers();
    ASSERT_GE(loadingPercent(), 0);
    PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(answerNextBox(processId(), IDNO)); // the close-time offer
    EXPECT_EQ(program->waitForExit(), std::optional<DWORD>(0));
}

} // namespace
