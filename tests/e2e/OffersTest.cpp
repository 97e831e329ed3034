// The offers in the real program, driven from outside. This build has no download host, so an accepted
// offer ends in its failure text at once: enough to see where each run happens and when the window closes.
#include "core/Handles.h"
#include "offers/PartnerOffer.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace driver;

constexpr const char* uninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvex";

class OffersInTheWindow : public RunFixture {
  protected:
    OffersInTheWindow() : RunFixture("offers-e2e") {}
    void SetUp() override {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, uninstallKey);
        prepare();
    }
    void TearDown() override {
        program.reset();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, uninstallKey);
    }

    void markMakerToolInstalled() {
        HKEY created = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, uninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &created, nullptr),
                  ERROR_SUCCESS);
        const UniqueRegKey key(created);
        const char icon[] = "C:\\Kalvex\\Kalvex.exe";
        ASSERT_EQ(RegSetValueExA(key.get(), "DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(icon),
                                 sizeof icon),
                  ERROR_SUCCESS);
    }

    void closeByTitleBar() { PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0); }
    std::optional<DWORD> exitAfter(DWORD timeoutMs = defaultTimeout) {
        return program->waitForExit(timeoutMs);
    }
};

TEST_F(OffersInTheWindow, NotInstalledClosingAsksAndNoClosesAtOnce) {
    launch();
    closeByTitleBar();
    std::optional<Box> question = answerNextBox(processId(), IDNO);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, makerToolCloseQuestion);
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(OffersInTheWindow, YesClosesOnlyAfterTheRun) {
    launch();
    closeByTitleBar();
    ASSERT_TRUE(answerNextBox(processId(), IDYES));
    std::optional<Box> failure = waitForMessageBox(processId());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, makerToolOffer().failureText);
    EXPECT_TRUE(IsWindow(main)) << "the window waits for the run";
    answer(failure->window, IDOK);
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(OffersInTheWindow, InstalledGreysTheItemAndSkipsTheQuestion) {
    markMakerToolInstalled();
    launch();
    ASSERT_TRUE(chooseMenuItem(main, 1, 0)); // greyed: nothing to confirm
    EXPECT_TRUE(noMessageBoxFor(processId(), 700));
    closeByTitleBar();
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(OffersInTheWindow, ExitFromTheMenuSkipsTheQuestion) {
    launch();
    ASSERT_TRUE(chooseMenuItem(main, 0, 3));
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(OffersInTheWindow, MenuOffersAskAndFailOnTheirWorkerWhileTheWindowStaysUsable) {
    launch();
    ASSERT_TRUE(chooseMenuItem(main, 1, 0));
    std::optional<Box> asked = answerNextBox(processId(), IDCANCEL);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text, makerToolOffer().confirmText);
    EXPECT_TRUE(noMessageBoxFor(processId(), 700)) << "Cancel does nothing";

    ASSERT_TRUE(chooseMenuItem(main, 1, 1));
    asked = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text, videoPlayerOffer().confirmText);
    std::optional<Box> failure = waitForMessageBox(processId());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, videoPlayerOffer().failureText);
    // A box of the worker's own: it has no owner and leaves the main window enabled.
    EXPECT_EQ(GetWindow(failure->window, GW_OWNER), nullptr);
    EXPECT_TRUE(IsWindowEnabled(main));
    DWORD boxThread = GetWindowThreadProcessId(failure->window, nullptr);
    EXPECT_NE(boxThread, GetWindowThreadProcessId(main, nullptr));
    answer(failure->window, IDOK);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(failure->window); }));

    closeByTitleBar();
    EXPECT_TRUE(answerNextBox(processId(), IDNO));
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

} // namespace
