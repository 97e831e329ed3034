// The offers in the real program, driven from outside. This build has no download host, so an accepted
// offer ends in its failure text at once: enough to see where each run happens and when the window closes.
#include "offers/PartnerOffer.h"
#include "tests/support/TempFolder.h"
#include "tests/win32/driver/Driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace driver;

constexpr const char* uninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvex";

class OffersInTheWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, uninstallKey);
        runFolder_ = folder_ / "run";
        ASSERT_TRUE(CreateDirectoryA(runFolder_.c_str(), nullptr));
        exe_ = runFolder_ + "\\Quillane.exe";
        ASSERT_TRUE(CopyFileA(exeUnderTest().c_str(), exe_.c_str(), FALSE)) << "no exe at " << exeUnderTest();
    }
    void TearDown() override {
        program_.reset();
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, uninstallKey);
    }

    void markMakerToolInstalled() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, uninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        const char icon[] = "C:\\Kalvex\\Kalvex.exe";
        RegSetValueExA(key, "DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(icon), sizeof icon);
        RegCloseKey(key);
    }

    void launch() {
        program_ = Program::start(exe_, {});
        ASSERT_TRUE(program_) << "could not start " << exe_;
        main_ = program_->mainWindow();
        ASSERT_TRUE(main_) << "no main window";
    }

    void closeByTitleBar() { PostMessageA(main_, WM_SYSCOMMAND, SC_CLOSE, 0); }
    DWORD processId() const { return program_->processId(); }
    std::optional<DWORD> exitAfter(DWORD timeoutMs = defaultTimeout) {
        return program_->waitForExit(timeoutMs);
    }

    TempFolder folder_{"offers-e2e"};
    Text runFolder_, exe_;
    std::unique_ptr<Program> program_;
    HWND main_ = nullptr;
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
    EXPECT_TRUE(IsWindow(main_)) << "the window waits for the run";
    answer(failure->window, IDOK);
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(OffersInTheWindow, InstalledGreysTheItemAndSkipsTheQuestion) {
    markMakerToolInstalled();
    launch();
    ASSERT_TRUE(chooseMenuItem(main_, 1, 0)); // greyed: nothing to confirm
    EXPECT_TRUE(noMessageBoxFor(processId(), 700));
    closeByTitleBar();
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(OffersInTheWindow, ExitFromTheMenuSkipsTheQuestion) {
    launch();
    ASSERT_TRUE(chooseMenuItem(main_, 0, 3));
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

TEST_F(OffersInTheWindow, MenuOffersAskAndFailOnTheirWorkerWhileTheWindowStaysUsable) {
    launch();
    ASSERT_TRUE(chooseMenuItem(main_, 1, 0));
    std::optional<Box> asked = answerNextBox(processId(), IDCANCEL);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text, makerToolOffer().confirmText);
    EXPECT_TRUE(noMessageBoxFor(processId(), 700)) << "Cancel does nothing";

    ASSERT_TRUE(chooseMenuItem(main_, 1, 1));
    asked = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text, videoPlayerOffer().confirmText);
    std::optional<Box> failure = waitForMessageBox(processId());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, videoPlayerOffer().failureText);
    // A box of the worker's own: it has no owner and leaves the main window enabled.
    EXPECT_EQ(GetWindow(failure->window, GW_OWNER), nullptr);
    EXPECT_TRUE(IsWindowEnabled(main_));
    DWORD boxThread = GetWindowThreadProcessId(failure->window, nullptr);
    EXPECT_NE(boxThread, GetWindowThreadProcessId(main_, nullptr));
    answer(failure->window, IDOK);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(failure->window); }));

    closeByTitleBar();
    EXPECT_TRUE(answerNextBox(processId(), IDNO));
    EXPECT_EQ(exitAfter(), std::optional<DWORD>(0));
}

} // namespace
