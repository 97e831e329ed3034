#include "offers/PartnerOffers.h"

#include "offers/HeldInstaller.h"
#include "offers/InstallerFolder.h"
#include "tests/offers/OfferRun.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct InstallerWatch {
    bool sawRecord = false;
    bool installerPresentWhenItEnded = false;
    ULONGLONG endedAt = 0;
};

// Watches for the installer's record and notes whether its file was still there at that moment.
std::thread watchInstaller(const Text& record, const Text& installerFileName, InstallerWatch& watch,
                           std::atomic<bool>& stop) {
    return std::thread([record, installerFileName, &watch, &stop] {
        while (!stop) {
            if (std::optional<InstallerRecord> written = installerRecord(record)) {
                watch.endedAt = GetTickCount64();
                watch.installerPresentWhenItEnded =
                    fileExists(written->currentFolder + "\\" + installerFileName);
                watch.sawRecord = true;
                return;
            }
            Sleep(5);
        }
    });
}

TEST_F(OfferRun, PinnedSignerRunsFromItsOwnFolderIsWaitedForThenDeletedWithTheFolderASecondLater) {
    for (const PartnerOffer* offer : {&makerToolOffer(), &videoPlayerOffer()}) {
        SCOPED_TRACE(offer->installerFileName);
        DeleteFileA(recordPath().c_str());
        serveFixture(*offer, "signed.exe");
        PartnerOffers offers(view_, settings(server_.base()), workers_.starter());
        InstallerWatch watch;
        std::atomic<bool> stop{false};
        std::thread watcher = watchInstaller(recordPath(), offer->installerFileName, watch, stop);

        offers.installOffer(*offer);
        const ULONGLONG returnedAt = GetTickCount64();
        stop = true;
        watcher.join();

        ASSERT_TRUE(watch.sawRecord) << "the installer did not run";
        expectRanInItsOwnFolder(recordPath(), *offer);
        EXPECT_TRUE(watch.installerPresentWhenItEnded);
        EXPECT_GE(returnedAt - watch.endedAt, 950u); // the pause before the delete, less the tick's grain
        EXPECT_FALSE(fileExists(runFolderInstallerPath(*offer)));
    }
}

struct RejectedCase {
    const char* label;
    const char* fixture; // nullptr: the server answers 404 with a page
};

class RejectedDownload : public OfferRun, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedDownload, IsDeletedAndReportedAndNeverStarted) {
    const PartnerOffer& offer = videoPlayerOffer();
    if (GetParam().fixture) serveFixture(offer, GetParam().fixture);
    expectFailureBox(view_, offer,
                     [] { EXPECT_EQ(leftRunFolders(), std::vector<Text>()) << "before the box"; });
    PartnerOffers offers(view_, settings(server_.base()), workers_.starter());

    offers.installOffer(offer);

    EXPECT_EQ(server_.requestCount(), 1);
    Sleep(700); // the installer would have written its record by now
    EXPECT_FALSE(fileExists(recordPath()));
}

INSTANTIATE_TEST_SUITE_P(Table, RejectedDownload,
                         ::testing::Values(RejectedCase{"OtherSigner", "other.exe"},
                                           RejectedCase{"Unsigned", "unsigned.exe"},
                                           RejectedCase{"ByteFlippedAfterSigning", "flipped.exe"},
                                           RejectedCase{"NotFoundPage", nullptr}),
                         [](const auto& info) { return Text(info.param.label); });

TEST_F(OfferRun, WithoutPinOrBaseNothingIsDownloadedAndTheFailureIsShown) {
    serveFixture(makerToolOffer(), "signed.exe");
    OfferSettings noPin = settings(server_.base());
    noPin.pinnedSigners.clear();
    OfferSettings noBase = settings(Text());
    for (const OfferSettings* configured : {&noPin, &noBase}) {
        FakeView view;
        expectFailureBox(view, makerToolOffer());
        PartnerOffers offers(view, *configured, workers_.starter());
        offers.installOffer(makerToolOffer());
        view.verifyScriptDone();
    }
    EXPECT_EQ(server_.requestCount(), 0);
}

TEST_F(OfferRun, UnreachableHostShowsTheFailureAndLeavesTheRunDirectoryAlone) {
    const PartnerOffer& offer = makerToolOffer();
    writeFileBytes(runFolderInstallerPath(offer), "left from before");
    expectFailureBox(view_, offer,
                     [] { EXPECT_EQ(leftRunFolders(), std::vector<Text>()) << "before the box"; });
    PartnerOffers offers(view_, settings(LoopbackHttpServer::deadBase()), workers_.starter());

    offers.installOffer(offer);

    EXPECT_EQ(readFileBytes(runFolderInstallerPath(offer)), "left from before");
}

TEST_F(OfferRun, MenuOfferAsksThenLeavesTheWorkToAWorkerWhoseFailureBoxIsItsOwn) {
    const PartnerOffer& offer = makerToolOffer(); // nothing served: a 404 page arrives
    DWORD failureThread = 0;
    view_.expectMessage(offer.confirmText, MessageButtons::OkCancel, "", MessageResult::Ok);
    expectFailureBox(view_, offer, [&] { failureThread = GetCurrentThreadId(); });
    PartnerOffers offers(view_, settings(server_.base()), workers_.starter());

    offers.offerFromMenu(offer);

    EXPECT_EQ(workers_.count(), 1u);
    EXPECT_EQ(server_.requestCount(), 0);
    EXPECT_EQ(view_.dialogs.size(), 1u);

    ASSERT_TRUE(workers_.runOldestOnThread());
    EXPECT_EQ(server_.requestCount(), 1);
    EXPECT_EQ(view_.dialogs.size(), 2u);
    EXPECT_NE(failureThread, 0u);
    EXPECT_NE(failureThread, GetCurrentThreadId());
}

TEST_F(OfferRun, CloseTimeYesRunsTheMakerToolHere) {
    serveFixture(makerToolOffer(), "signed.exe");
    view_.expectMessage(makerToolCloseQuestion, MessageButtons::YesNo, "", MessageResult::Yes);
    PartnerOffers offers(view_, settings(server_.base()), workers_.starter());

    offers.closeRequested(false);

    EXPECT_EQ(workers_.count(), 0u);
    expectRanInItsOwnFolder(recordPath(), makerToolOffer());
}

TEST_F(OfferRun, DecliningOrADisabledItemDoesNothing) {
    view_.expectMessage(makerToolOffer().confirmText, MessageButtons::OkCancel, "", MessageResult::Cancel)
        .expectMessage(videoPlayerOffer().confirmText, MessageButtons::OkCancel, "", MessageResult::Cancel)
        .expectMessage(makerToolCloseQuestion, MessageButtons::YesNo, "", MessageResult::No);
    PartnerOffers offers(view_, settings(server_.base()), workers_.starter());

    offers.offerFromMenu(makerToolOffer());
    offers.offerFromMenu(videoPlayerOffer());
    offers.closeRequested(false);
    offers.closeRequested(true); // found installed at start-up: not even asked

    EXPECT_EQ(workers_.count(), 0u);
    EXPECT_EQ(server_.requestCount(), 0);
}

TEST_F(OfferRun, ASecondRunOfAnOfferUnderWayIsRefusedSilently) {
    const Text& makerToolQuestion = makerToolOffer().confirmText;
    view_.expectMessage(makerToolQuestion, MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(makerToolQuestion, MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(makerToolCloseQuestion, MessageButtons::YesNo, "", MessageResult::Yes);
    PartnerOffers offers(view_, settings(server_.base()), workers_.starter());

    offers.offerFromMenu(makerToolOffer()); // under way until its routine is gone
    offers.offerFromMenu(makerToolOffer());
    offers.closeRequested(false);
    EXPECT_EQ(workers_.count(), 1u);
    EXPECT_EQ(server_.requestCount(), 0);
    view_.verifyScriptDone(); // the three questions, no other box

    view_.expectMessage(videoPlayerOffer().confirmText, MessageButtons::OkCancel, "", MessageResult::Ok)
        .expectMessage(makerToolQuestion, MessageButtons::OkCancel, "", MessageResult::Ok);
    offers.offerFromMenu(videoPlayerOffer()); // the other offer is free
    EXPECT_EQ(workers_.count(), 2u);

    workers_.dropAll(); // as when no thread could be started: the runs are over
    offers.offerFromMenu(makerToolOffer());
    EXPECT_EQ(workers_.count(), 1u);
}

TEST_F(OfferRun, APinnedInstallerHashLetsOnlyThoseBytesRun) {
    const PartnerOffer& offer = videoPlayerOffer();
    serveFixture(offer, "signed.exe");
    auto digestOf = [](const Text& bytes) {
        return sha256Of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };

    OfferSettings otherBytes = settings(server_.base());
    otherBytes.videoPlayerInstallerSha256 = digestOf(readFileBytes(fixturePath("unsigned.exe")));
    ASSERT_TRUE(otherBytes.videoPlayerInstallerSha256);
    expectFailureBox(view_, offer); // signed by the pinned signer, yet not the file pinned
    PartnerOffers(view_, otherBytes, workers_.starter()).installOffer(offer);
    view_.verifyScriptDone();
    EXPECT_EQ(leftRunFolders(), std::vector<Text>());
    Sleep(700); // the installer would have written its record by now
    EXPECT_FALSE(fileExists(recordPath()));

    OfferSettings theseBytes = settings(server_.base());
    theseBytes.videoPlayerInstallerSha256 = digestOf(readFileBytes(fixturePath("signed.exe")));
    theseBytes.makerToolInstallerSha256 = otherBytes.videoPlayerInstallerSha256; // the other offer's pin
    PartnerOffers(view_, theseBytes, workers_.starter()).installOffer(offer);
    expectRanInItsOwnFolder(recordPath(), offer); // and no box
    EXPECT_EQ(server_.requestCount(), 2);
}

TEST_F(OfferRun, PlainHttpToAnyOtherHostIsRefusedBeforeAnyRequest) {
    serveFixture(makerToolOffer(), "signed.exe");
    Text base = server_.base();
    base.replace(base.find("127.0.0.1"), 9, "localhost"); // the same server under another name
    expectFailureBox(view_, makerToolOffer());
    PartnerOffers(view_, settings(base), workers_.starter()).installOffer(makerToolOffer());
    EXPECT_EQ(server_.requestCount(), 0);
}

// Every new run folder gets one fixed name while it lives.
class FixedRunFolderName {
  public:
    FixedRunFolderName() {
        InstallerFolderSeam::setNameMaker([] { return Text(fixedName); });
    }
    ~FixedRunFolderName() { InstallerFolderSeam::setNameMaker(nullptr); }
    FixedRunFolderName(const FixedRunFolderName&) = delete;
    FixedRunFolderName& operator=(const FixedRunFolderName&) = delete;

    static constexpr const char* fixedName = "Quillane-offers-test-taken";
};

TEST_F(OfferRun, ARunFolderNameTakenAlreadyFailsTheOfferBeforeAnyRequest) {
    serveFixture(makerToolOffer(), "signed.exe");
    const Text taken = systemTempFolder() + "\\" + FixedRunFolderName::fixedName;
    removeTree(taken);
    ASSERT_TRUE(CreateDirectoryA(taken.c_str(), nullptr)); // with the access list of the Temp folder
    FixedRunFolderName fixedName;
    expectFailureBox(view_, makerToolOffer());

    PartnerOffers(view_, settings(server_.base()), workers_.starter()).installOffer(makerToolOffer());

    EXPECT_EQ(server_.requestCount(), 0);
    EXPECT_TRUE(fileExists(taken)) << "not ours to remove";
    EXPECT_FALSE(fileExists(taken + "\\" + makerToolOffer().installerFileName));
    EXPECT_FALSE(fileExists(recordPath()));
    removeTree(taken);
}

} // namespace
