#pragma once
// The offers run against a loopback server that serves the signed stand-in installers, with a run folder
// of their own and the test CA in the Root store.
#include "core/Text.h"
#include "offers/PartnerOffers.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/FakeView.h"
#include "tests/support/SystemFolders.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: it relies on its types.
#include <wincrypt.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Keeps the routines handed to it until the test runs or drops them.
class HeldWorkers {
  public:
    PartnerOffers::WorkerStarter starter() {
        return [this](std::function<void()> routine) { routines_.push_back(std::move(routine)); };
    }
    std::size_t count() const { return routines_.size(); }
    // Runs the oldest routine on a thread of its own and waits (at most a minute) until it is gone.
    bool runOldestOnThread();
    void dropAll() { routines_.clear(); }

  private:
    std::deque<std::function<void()>> routines_;
};

// A file the build made beside the tests (offer-fixtures), and the pinned signer's thumbprint from there.
Text fixturePath(const Text& name);
Text pinnedThumbprintHex();
// The Windows folder's Temp, where an offer makes the folder its installer runs in.
Text systemTempFolder();
// The run folders this process has left under the Windows folder's Temp.
std::vector<Text> leftRunFolders();

// What the stand-in installer wrote: its command line and its current folder.
struct InstallerRecord {
    Text commandLine;
    Text currentFolder;
};
std::optional<InstallerRecord> installerRecord(const Text& recordPath);

// The test CA in the machine's Root store, as an installed signer's CA would be.
class TestCaInRootStore {
  public:
    TestCaInRootStore();
    ~TestCaInRootStore();

  private:
    HCERTSTORE store_ = nullptr;
    PCCERT_CONTEXT added_ = nullptr;
};

class OfferRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { rootCa_ = new TestCaInRootStore; }
    static void TearDownTestSuite() {
        delete rootCa_;
        rootCa_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(CreateDirectoryA(runFolder_.c_str(), nullptr)); }
    void TearDown() override {
        view_.verifyScriptDone();
        // Whatever the outcome, a run takes its folder with it.
        for (const Text& left : leftRunFolders()) {
            ADD_FAILURE() << "left behind: " << left;
            removeTree(left);
        }
    }

    OfferSettings settings(const Text& base) {
        return OfferSettings{base, base, parseThumbprints(pinnedThumbprintHex())};
    }
    void serveFixture(const PartnerOffer& offer, const Text& fixture) {
        server_.serve(offer.downloadPath, readFileBytes(fixturePath(fixture)));
    }
    Text runFolderInstallerPath(const PartnerOffer& offer) {
        return runFolder_ + "\\" + offer.installerFileName;
    }
    Text recordPath() const { return runFolder_ + "\\installer-ran.txt"; }

    void expectFailureBox(FakeView& view, const PartnerOffer& offer, std::function<void()> during = {}) {
        view.expectMessage(offer.failureText, MessageButtons::Ok, "", MessageResult::Ok, std::move(during));
    }

    static TestCaInRootStore* rootCa_;
    TempFolder root_{"offers"};
    // A space in the path: unquoted, the command line would name root_\run.exe first.
    const Text runFolder_ = root_ / "run here";
    RunDirectoryGuard runDirectory_{runFolder_};
    EnvironmentGuard installerRecord_{"QUILLANE_INSTALLER_RECORD", recordPath().c_str()};
    LoopbackHttpServer server_;
    FakeView view_;
    HeldWorkers workers_;
};

Text expectedCommandLine(const Text& installer);
// The installer ran under its own name from a folder of its own under the Windows folder's Temp, which was
// its current folder, with the quoted path and switch; and that folder is gone.
void expectRanInItsOwnFolder(const Text& recordPath, const PartnerOffer& offer);
