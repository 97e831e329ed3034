#include "offers/PartnerOffers.h"

#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/editor/FakeView.h"
#include "offers/HeldInstaller.h"
#include "offers/InstallerFolder.h"
#include "tests/offers/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: these rely on its types.
#include <aclapi.h>
#include <sddl.h>
#include <wincrypt.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Keeps the routines handed to it until the test runs or drops them.
class HeldWorkers {
  public:
    PartnerOffers::WorkerStarter starter() {
        return [this](std::function<void()> routine) { routines_.push_back(std::move(routine)); };
    }
    std::size_t count() const { return routines_.size(); }
    // Runs the oldest routine on a thread of its own and waits (at most a minute) until it is gone.
    bool runOldestOnThread() {
        auto routine = std::make_shared<std::function<void()>>(std::move(routines_.front()));
        routines_.pop_front();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread worker([routine, done] {
            (*routine)();
            *routine = nullptr; // what it carried goes with it, as with a real worker
            *done = true;
        });
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (!*done && GetTickCount64() < deadline)
            Sleep(10);
        if (!*done) {
            worker.detach();
            return false;
        }
        worker.join();
        return true;
    }
    void dropAll() { routines_.clear(); }

  private:
    std::deque<std::function<void()>> routines_;
};

Text fixturePath(const Text& name) {
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    Text directory = HostsPaths::runDirectoryOf(module);
    return directory + "\\offer-fixtures\\" + name;
}

Text pinnedThumbprintHex() {
    Text text = readFileBytes(fixturePath("signer.sha256"));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

Text systemTempFolder() {
    char windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryA(windows, MAX_PATH);
    return Text(windows, length < MAX_PATH ? length : 0) + "\\Temp";
}

// The run folders this process has left under the Windows folder's Temp.
std::vector<Text> leftRunFolders() {
    const Text pattern = systemTempFolder() + "\\Quillane-" + std::to_string(GetCurrentProcessId()) + "-*";
    std::vector<Text> found;
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle search(FindFirstFileA(pattern.c_str(), &entry));
    if (search) {
        do
            found.push_back(systemTempFolder() + "\\" + entry.cFileName);
        while (FindNextFileA(search.get(), &entry));
    }
    return found;
}

// What the stand-in installer wrote: its command line and its current folder.
struct InstallerRecord {
    Text commandLine;
    Text currentFolder;
};

std::optional<InstallerRecord> installerRecord(const Text& recordPath) {
    const Text text = readFileBytes(recordPath);
    const std::size_t first = text.find('\n');
    const std::size_t second = first == Text::npos ? Text::npos : text.find('\n', first + 1);
    if (second == Text::npos) return std::nullopt;
    return InstallerRecord{text.substr(0, first), text.substr(first + 1, second - first - 1)};
}

// The test CA in the machine's Root store, as an installed signer's CA would be.
class TestCaInRootStore {
  public:
    TestCaInRootStore() {
        Text der = readFileBytes(fixturePath("ca.der"));
        store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
        if (!store_ || der.empty() ||
            !CertAddEncodedCertificateToStore(
                store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &added_))
            ADD_FAILURE() << "cannot add the test CA to the Root store";
    }
    ~TestCaInRootStore() {
        if (added_) CertDeleteCertificateFromStore(added_);
        if (store_) CertCloseStore(store_, 0);
    }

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

    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA(runFolder_.c_str(), nullptr));
        HostsPaths::setRunDirectory(runFolder_);
        SetEnvironmentVariableA("QUILLANE_INSTALLER_RECORD", recordPath().c_str());
    }
    void TearDown() override {
        view_.verifyScriptDone();
        SetEnvironmentVariableA("QUILLANE_INSTALLER_RECORD", nullptr);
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
    Text recordPath() { return runFolder_ + "\\" + "installer-ran.txt"; }

    void expectFailureBox(FakeView& view, const PartnerOffer& offer, std::function<void()> during = {}) {
        view.expectMessage(offer.failureText, MessageButtons::Ok, "", MessageResult::Ok, std::move(during));
    }

    static TestCaInRootStore* rootCa_;
    TempFolder root_{"offers"};
    // A space in the path: unquoted, the command line would name root_\run.exe first.
    const Text runFolder_ = root_ / "run here";
    LoopbackHttpServer server_;
    FakeView view_;
    HeldWorkers workers_;
};
TestCaInRootStore* OfferRun::rootCa_ = nullptr;

Text expectedCommandLine(const Text& installer) {
    Text line = "\"";
    line += installer;
    line += "\" /S";
    return line;
}

// The installer ran under its own name from a folder of its own under the Windows folder's Temp, which was
// its current folder, with the quoted path and switch; and that folder is gone.
void expectRanInItsOwnFolder(const Text& recordPath, const PartnerOffer& offer) {
    std::optional<InstallerRecord> record = installerRecord(recordPath);
    ASSERT_TRUE(record) << "the installer did not run";
    const Text& folder = record->currentFolder;
    const std::size_t split = folder.rfind('\\');
    ASSERT_NE(split, Text::npos) << folder;
    EXPECT_STRCASEEQ(folder.substr(0, split).c_str(), systemTempFolder().c_str());
    EXPECT_EQ(folder.compare(split + 1, 9, "Quillane-"), 0) << folder;
    EXPECT_EQ(record->commandLine, expectedCommandLine(folder + "\\" + offer.installerFileName));
    EXPECT_FALSE(fileExists(folder));
}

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

// The uninstall entry of the maker's tool, written for one case and removed afterwards.
class MakerToolInstalled : public ::testing::Test {
  protected:
    static constexpr const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvex";

    void SetUp() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key); }
    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key); }

    static UniqueRegKey createKey() {
        HKEY raw = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &raw, nullptr);
        return UniqueRegKey(raw);
    }

    void writeValue(DWORD type, const Text& bytes) {
        UniqueRegKey created = createKey();
        ASSERT_TRUE(created);
        EXPECT_EQ(RegSetValueExA(created.get(), "DisplayIcon", 0, type,
                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    bool installed() {
        FakeView view;
        return PartnerOffers(view, OfferSettings{}).makerToolInstalled();
    }
};

TEST_F(MakerToolInstalled, MissingKeyOrValueCountsAsNotInstalled) {
    EXPECT_FALSE(installed());
    ASSERT_TRUE(createKey());
    EXPECT_FALSE(installed());
}

TEST_F(MakerToolInstalled, IsTheValueTextNotBeingEmpty) {
    struct Case {
        const char* label;
        DWORD type;
        Text bytes;
        bool expected;
    };
    const Case cases[] = {
        {"text", REG_SZ, Text("C:\\Kalvex\\k.exe\0", 16), true},
        {"empty text", REG_SZ, Text("\0", 1), false},
        {"text stored without its zero", REG_SZ, "C:\\k.exe", true},
        {"text that starts with a zero", REG_SZ, Text("\0C:\\k.exe\0", 10), false},
        {"expandable text", REG_EXPAND_SZ, Text("%SystemRoot%\\k.ico\0", 19), true},
        {"reference to no variable stays", REG_EXPAND_SZ, Text("%NO_SUCH_VAR%\0", 14), true},
        {"empty expandable text", REG_EXPAND_SZ, Text("\0", 1), false},
        {"number", REG_DWORD, Text("\1\0\0\0", 4), false},
        {"text list", REG_MULTI_SZ, Text("C:\\k.exe\0\0", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeValue(c.type, c.bytes);
        EXPECT_EQ(installed(), c.expected);
    }
}

// The menu item "Kalvex" as what was done to it, in order.
class RecordedMakerToolItem final : public MakerToolItem {
  public:
    void setMakerToolItemDisabled(bool disabled) override {
        calls.push_back(disabled ? "disabled" : "enabled");
        this->disabled = disabled;
    }
    void setMakerToolItemChecked(bool checked) override {
        calls.push_back(checked ? "checked" : "unchecked");
    }
    bool isMakerToolItemDisabled() override { return disabled; }

    std::vector<Text> calls;
    bool disabled = false;
};

TEST_F(MakerToolInstalled, StartUpGreysThenChecksTheItemWithTheAnswerAndClosingFollowsTheGrey) {
    FakeView view;
    PartnerOffers offers(view, OfferSettings{});
    PartnerOfferHooks& hooks = offers;
    RecordedMakerToolItem notInstalled;
    hooks.showInstalledState(notInstalled);
    EXPECT_EQ(notInstalled.calls, (std::vector<Text>{"enabled", "unchecked"}));

    writeValue(REG_SZ, Text("C:\\Kalvex\\k.exe\0", 16));
    RecordedMakerToolItem installed;
    hooks.showInstalledState(installed);
    EXPECT_EQ(installed.calls, (std::vector<Text>{"disabled", "checked"}));

    hooks.closing(installed); // greyed: not even asked
    view.expectMessage(makerToolCloseQuestion, MessageButtons::YesNo, "", MessageResult::No);
    hooks.closing(notInstalled);
    view.verifyScriptDone();
}

// Between its check and its start, the held installer is the file that runs: whatever else tries to take
// its place, remove it or write into it is refused.
TEST_F(OfferRun, HeldFromCheckToRunTheInstallerCannotBeSwapped) {
    const Text path = runFolderInstallerPath(videoPlayerOffer());
    const Text checked = readFileBytes(fixturePath("signed.exe"));
    writeFileBytes(path, checked);
    const Text decoy = runFolder_ + "\\decoy.exe";
    writeFileBytes(decoy, readFileBytes(fixturePath("unsigned.exe")));

    HeldInstaller installer(path);
    ASSERT_TRUE(installer.held());
    ASSERT_TRUE(installer.signedByOneOf(parseThumbprints(pinnedThumbprintHex())));

    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(MoveFileA(path.c_str(), (runFolder_ + "\\moved.exe").c_str()));
    EXPECT_FALSE(MoveFileExA(decoy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(ReplaceFileA(path.c_str(), decoy.c_str(), nullptr, 0, nullptr, nullptr));
    UniqueHandle writer(CreateFileA(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(writer);
    UniqueHandle remover(CreateFileA(path.c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(remover);

    UniqueHandle process = installer.start(expectedCommandLine(path), runFolder_);
    ASSERT_TRUE(process) << "the run did not start";
    EXPECT_EQ(WaitForSingleObject(process.get(), 180000), WAIT_OBJECT_0);
    std::optional<InstallerRecord> record = installerRecord(recordPath());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->commandLine, expectedCommandLine(path));
    EXPECT_EQ(record->currentFolder, runFolder_);
    EXPECT_EQ(readFileBytes(path), checked);
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "let go once the process has started";
}

TEST_F(OfferRun, AnInstallerWithASecondNameOrReachedThroughAnotherNameIsNotHeld) {
    const Text path = runFolderInstallerPath(makerToolOffer());
    writeFileBytes(path, readFileBytes(fixturePath("signed.exe")));
    EXPECT_TRUE(HeldInstaller(path).held());

    char shortPath[MAX_PATH] = {};
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    if (Text(shortPath) != path) {
        EXPECT_FALSE(HeldInstaller(shortPath).held()) << shortPath;
    }

    ASSERT_TRUE(CreateHardLinkA((runFolder_ + "\\second-name.exe").c_str(), path.c_str(), nullptr));
    EXPECT_FALSE(HeldInstaller(path).held());

    const Text folder = runFolderInstallerPath(videoPlayerOffer());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_FALSE(HeldInstaller(folder).held());
    EXPECT_FALSE(HeldInstaller(runFolder_ + "\\missing.exe").held());
}

TEST(SameFilePath, ComparesNamesAsWindowsDoes) {
    struct Case {
        const wchar_t* finalPath;
        const wchar_t* givenPath;
        bool same;
    };
    const Case cases[] = {
        {L"\\\\?\\C:\\Run\\setup.exe", L"C:\\Run\\setup.exe", true},
        {L"\\\\?\\C:\\Run\\setup.exe", L"c:\\RUN\\SETUP.EXE", true},
        {L"\\\\?\\UNC\\server\\share\\setup.exe", L"\\\\server\\share\\setup.exe", true},
        {L"\\\\?\\unc\\server\\share\\setup.exe", L"\\\\SERVER\\share\\setup.exe", true},
        {L"\\\\?\\C:\\Run\\setup.exe", L"\\\\?\\C:\\Run\\setup.exe", true},
        {L"\\\\?\\C:\\Elsewhere\\setup.exe", L"C:\\Run\\setup.exe", false}, // a link in between
        {L"\\\\?\\C:\\Run\\setup.exe", L"C:\\Run\\SETUP~1.EXE", false},
        {L"\\\\?\\C:\\Run\\setup.exe", L"C:\\Run\\setup.exe.", false},
        {L"\\\\?\\D:\\Run\\setup.exe", L"C:\\Run\\setup.exe", false},
        {L"\\\\?\\UNC\\server\\share\\setup.exe", L"C:\\server\\share\\setup.exe", false},
        {L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.finalPath)) + " / " +
                     testing::PrintToString(std::wstring(c.givenPath)));
        EXPECT_EQ(sameFilePath(c.finalPath, c.givenPath), c.same);
    }
}

TEST(Sha256, OfKnownBytes) {
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(sha256Of(abc, sizeof abc),
              parseSha256("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256Of(abc, 0),
              parseSha256("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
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

// Wine's loader takes its own builtin copies of system DLLs whatever the exe's folder holds, unless told to
// prefer native ones for an exe: then it searches as Windows does for a DLL outside KnownDLLs, the exe's
// folder first. Set for one exe name while it lives (Windows never reads this key).
class PreferNativeDlls {
  public:
    PreferNativeDlls(const Text& exeName, const std::vector<Text>& dllNames)
        : key_("Software\\Wine\\AppDefaults\\" + exeName + "\\DllOverrides") {
        HKEY raw = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &raw,
                            nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot write " << key_;
            return;
        }
        UniqueRegKey key(raw);
        const char order[] = "native,builtin";
        for (const Text& dll : dllNames)
            RegSetValueExA(raw, dll.substr(0, dll.size() - 4).c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(order), sizeof order);
    }
    ~PreferNativeDlls() { RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str()); }
    PreferNativeDlls(const PreferNativeDlls&) = delete;
    PreferNativeDlls& operator=(const PreferNativeDlls&) = delete;

  private:
    Text key_;
};

// The exit code of a command line run in folder, or -1 when it did not start or end within three minutes
// (a 32-bit Wine process in the VM takes seconds to start).
long runToEnd(Text commandLine, const Text& folder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return -1;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    if (WaitForSingleObject(processHandle.get(), 180000) != WAIT_OBJECT_0) {
        TerminateProcess(processHandle.get(), 99);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(processHandle.get(), &code);
    return static_cast<long>(code);
}

// The DLLs an offer loads after start-up (urlmon, wintrust) and those they and CryptoAPI load in turn.
const char* const plantedNames[] = {"urlmon.dll", "wintrust.dll", "crypt32.dll", "wininet.dll", "rsaenh.dll"};

TEST_F(OfferRun, NoDllIsTakenFromTheRunFolder) {
    Text testsFolder = HostsPaths::runDirectoryOf(fixturePath("x")); // .../offer-fixtures
    testsFolder = HostsPaths::runDirectoryOf(testsFolder);
    const Text probe = runFolder_ + "\\offers_dll_probe.exe";
    ASSERT_TRUE(CopyFileA((testsFolder + "\\offers_dll_probe.exe").c_str(), probe.c_str(), FALSE));
    Text names;
    for (const char* name : plantedNames) {
        ASSERT_TRUE(CopyFileA((testsFolder + "\\offer_planted_dll.dll").c_str(),
                              (runFolder_ + "\\" + name).c_str(), FALSE));
        names += Text(" ") + name;
    }
    auto markers = [this] {
        Text found;
        for (const char* name : plantedNames)
            if (fileExists(runFolder_ + "\\" + name + ".loaded")) found += Text(" ") + name;
        return found;
    };
    PreferNativeDlls preferNative("offers_dll_probe.exe", {std::begin(plantedNames), std::end(plantedNames)});

    // The plants are found by an ordinary search: without protection each would be taken.
    ASSERT_EQ(runToEnd("\"" + probe + "\" plain" + names, runFolder_), 0);
    ASSERT_EQ(markers(), names)
        << "this loader does not take DLLs from the exe's folder: the test shows nothing";
    for (const char* name : plantedNames)
        DeleteFileA((runFolder_ + "\\" + name + ".loaded").c_str());

    serveFixture(videoPlayerOffer(), "signed.exe");
    EXPECT_EQ(runToEnd("\"" + probe + "\" offer " + server_.base() + " " + pinnedThumbprintHex() + names,
                       runFolder_),
              0)
        << "the offer did not run through";
    expectRanInItsOwnFolder(recordPath(), videoPlayerOffer());
    EXPECT_EQ(markers(), Text()) << "loaded from the run folder";
}

// The access list as read back from the file system: whether it is protected from the folder above, and
// each entry as type, flags, access and account.
struct AccessEntry {
    BYTE type;
    BYTE flags;
    ACCESS_MASK access;
    Text account; // "SY", "BA" or the SID's text
    bool operator==(const AccessEntry&) const = default;
};

void PrintTo(const AccessEntry& entry, std::ostream* out) {
    *out << entry.account << " type " << int(entry.type) << " flags " << int(entry.flags) << " access 0x"
         << std::hex << entry.access << std::dec;
}

Text accountOf(PSID sid) {
    const std::pair<WELL_KNOWN_SID_TYPE, const char*> known[] = {{WinLocalSystemSid, "SY"},
                                                                 {WinBuiltinAdministratorsSid, "BA"},
                                                                 {WinWorldSid, "WD"},
                                                                 {WinBuiltinUsersSid, "BU"},
                                                                 {WinAuthenticatedUserSid, "AU"}};
    for (auto [kind, name] : known)
        if (IsWellKnownSid(sid, kind)) return name;
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "unreadable";
    Text account = text;
    LocalFree(text);
    return account;
}

struct AccessList {
    bool read = false;
    bool protectedFromAbove = false;
    std::vector<AccessEntry> entries;
};

AccessList accessListIn(PSECURITY_DESCRIPTOR descriptor) {
    AccessList list;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!descriptor || !GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return list;
    list.read = true;
    list.protectedFromAbove = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* header = static_cast<ACE_HEADER*>(ace);
        AccessEntry entry{header->AceType, header->AceFlags, 0, "not an allowing entry"};
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            entry.access = allowed->Mask;
            entry.account = accountOf(&allowed->SidStart);
        }
        list.entries.push_back(entry);
    }
    return list;
}

// As the file system gives it back, through the open file.
AccessList accessListOf(const Text& path) {
    UniqueHandle file(CreateFileA(path.c_str(), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!file || GetSecurityInfo(file.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return AccessList();
    AccessList list = accessListIn(descriptor);
    LocalFree(descriptor);
    return list;
}

// Wine keeps no access list on a file (measured with Wine 8): it answers with one made from the Unix mode
// bits, for the owner, SYSTEM and, when others may read, Everyone; nothing is protected or inherited.
bool fileSystemKeepsAccessLists() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr;
}

Text processUser() {
    UniqueHandle token;
    HANDLE raw = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) token.reset(raw);
    alignas(TOKEN_USER) unsigned char buffer[256] = {};
    DWORD size = 0;
    if (!token || !GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size)) return Text();
    return accountOf(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

TEST(InstallerFolder, IsNewUnderTheWindowsTempAndOnlySystemAndAdministratorsHaveAccessAlsoToWhatComesIn) {
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    const std::vector<AccessEntry> systemAndAdministrators{
        {ACCESS_ALLOWED_ACE_TYPE, inherited, FILE_ALL_ACCESS, "SY"},
        {ACCESS_ALLOWED_ACE_TYPE, inherited, FILE_ALL_ACCESS, "BA"}};
    PSECURITY_DESCRIPTOR given = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(installerFolderAccess, SDDL_REVISION_1,
                                                                     &given, nullptr));
    AccessList asGiven = accessListIn(given);
    LocalFree(given);
    EXPECT_TRUE(asGiven.protectedFromAbove);
    EXPECT_EQ(asGiven.entries, systemAndAdministrators);

    InstallerFolder folder;
    InstallerFolder other;
    ASSERT_TRUE(folder.made() && other.made());
    EXPECT_NE(folder.path(), other.path());
    const std::size_t split = folder.path().rfind('\\');
    EXPECT_STRCASEEQ(folder.path().substr(0, split).c_str(), systemTempFolder().c_str());
    AccessList list = accessListOf(folder.path());
    ASSERT_TRUE(list.read);
    // As the download arrives: a file made inside with no access list of its own.
    const Text installer = folder.path() + "\\setup.exe";
    writeFileBytes(installer, "MZ");
    AccessList inside = accessListOf(installer);
    ASSERT_TRUE(inside.read);

    if (fileSystemKeepsAccessLists()) {
        EXPECT_TRUE(list.protectedFromAbove);
        EXPECT_EQ(list.entries, systemAndAdministrators);
        ASSERT_EQ(inside.entries.size(), 2u) << testing::PrintToString(inside.entries);
        for (const AccessEntry& entry : inside.entries) {
            EXPECT_EQ(entry.type, ACCESS_ALLOWED_ACE_TYPE);
            EXPECT_EQ(entry.access, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
            EXPECT_TRUE(entry.flags & INHERITED_ACE);
        }
        EXPECT_EQ(inside.entries[0].account, "SY");
        EXPECT_EQ(inside.entries[1].account, "BA");
        return;
    }
    // What Wine can show: the list reached the folder, since beside SYSTEM only its owner may enter, where a
    // folder made there without it lets Everyone read.
    const Text owner = processUser();
    for (const AccessEntry& entry : list.entries)
        EXPECT_TRUE(entry.account == "SY" || entry.account == "BA" || entry.account == owner)
            << testing::PrintToString(entry);
    const Text plain = systemTempFolder() + "\\Quillane-offers-test-plain";
    removeTree(plain);
    ASSERT_TRUE(CreateDirectoryA(plain.c_str(), nullptr));
    AccessList plainList = accessListOf(plain);
    removeTree(plain);
    EXPECT_TRUE(std::any_of(plainList.entries.begin(), plainList.entries.end(),
                            [](const AccessEntry& entry) { return entry.account == "WD"; }))
        << "this file system shows nothing: " << testing::PrintToString(plainList.entries);
}

TEST(InstallerFolder, GoesWithEverythingInItWhenDone) {
    Text path;
    {
        InstallerFolder folder;
        ASSERT_TRUE(folder.made());
        path = folder.path();
        // What an installer may leave: files, a folder of its own, a read-only file in it.
        writeFileBytes(path + "\\setup.exe", "MZ");
        ASSERT_TRUE(CreateDirectoryA((path + "\\unpacked").c_str(), nullptr));
        writeFileBytes(path + "\\unpacked\\part.dll", "MZ");
        ASSERT_TRUE(SetFileAttributesA((path + "\\unpacked\\part.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    EXPECT_FALSE(fileExists(path));
}

TEST(InstallerFolder, ANameThatExistsIsRefusedAndLeftAsItWas) {
    TempFolder parent("taken");
    ASSERT_TRUE(CreateDirectoryA((parent / "folder").c_str(), nullptr));
    writeFileBytes(parent / "folder\\planted.dll", "MZ");
    writeFileBytes(parent / "file", "a file");
    for (const char* name : {"folder", "file"}) {
        SCOPED_TRACE(name);
        {
            InstallerFolder folder(parent.path(), name);
            EXPECT_FALSE(folder.made());
        }
        EXPECT_TRUE(fileExists(parent / name));
    }
    EXPECT_EQ(readFileBytes(parent / "folder\\planted.dll"), "MZ");
    EXPECT_EQ(readFileBytes(parent / "file"), "a file");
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
