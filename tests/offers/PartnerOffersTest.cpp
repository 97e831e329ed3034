#include "offers/PartnerOffers.h"

#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/editor/FakeView.h"
#include "offers/HeldInstaller.h"
#include "tests/offers/LoopbackHttpServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <atomic>
#include <deque>
#include <cstring>
#include <memory>
#include <thread>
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
    }
    void TearDown() override { view_.verifyScriptDone(); }

    OfferSettings settings(const Text& base) {
        return OfferSettings{base, base, parseThumbprints(pinnedThumbprintHex())};
    }
    void serveFixture(const PartnerOffer& offer, const Text& fixture) {
        server_.serve(offer.downloadPath, readFileBytes(fixturePath(fixture)));
    }
    Text installerPath(const PartnerOffer& offer) { return runFolder_ + "\\" + offer.installerFileName; }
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

struct InstallerWatch {
    bool sawRecord = false;
    bool installerPresentWhenItEnded = false;
    ULONGLONG endedAt = 0;
};

// Watches for the installer's record and notes whether its file was still there at that moment.
std::thread watchInstaller(const Text& record, const Text& installer, InstallerWatch& watch,
                           std::atomic<bool>& stop) {
    return std::thread([record, installer, &watch, &stop] {
        while (!stop) {
            if (fileExists(record)) {
                watch.endedAt = GetTickCount64();
                watch.installerPresentWhenItEnded = fileExists(installer);
                watch.sawRecord = true;
                return;
            }
            Sleep(5);
        }
    });
}

TEST_F(OfferRun, PinnedSignerRunsWithTheQuotedPathAndSwitchIsWaitedForThenDeletedASecondLater) {
    // What an unquoted command line would start instead; it would leave its record in root_.
    writeFileBytes(root_ / "run.exe", readFileBytes(fixturePath("unsigned.exe")));
    for (const PartnerOffer* offer : {&makerToolOffer(), &videoPlayerOffer()}) {
        SCOPED_TRACE(offer->installerFileName);
        DeleteFileA(recordPath().c_str());
        serveFixture(*offer, "signed.exe");
        PartnerOffers offers(view_, settings(server_.base()), workers_.starter());
        InstallerWatch watch;
        std::atomic<bool> stop{false};
        std::thread watcher = watchInstaller(recordPath(), installerPath(*offer), watch, stop);

        offers.installOffer(*offer);
        const ULONGLONG returnedAt = GetTickCount64();
        stop = true;
        watcher.join();

        ASSERT_TRUE(watch.sawRecord) << "the installer did not run";
        EXPECT_EQ(readFileBytes(recordPath()), expectedCommandLine(installerPath(*offer)));
        EXPECT_TRUE(watch.installerPresentWhenItEnded);
        EXPECT_GE(returnedAt - watch.endedAt, 950u); // the pause before the delete, less the tick's grain
        EXPECT_FALSE(fileExists(installerPath(*offer)));
    }
    EXPECT_FALSE(fileExists(root_ / "installer-ran.txt"));
}

struct RejectedCase {
    const char* label;
    const char* fixture; // nullptr: the server answers 404 with a page
};

class RejectedDownload : public OfferRun, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedDownload, IsDeletedAndReportedAndNeverStarted) {
    const PartnerOffer& offer = videoPlayerOffer();
    if (GetParam().fixture) serveFixture(offer, GetParam().fixture);
    expectFailureBox(view_, offer);
    PartnerOffers offers(view_, settings(server_.base()), workers_.starter());

    offers.installOffer(offer);

    EXPECT_EQ(server_.requestCount(), 1);
    EXPECT_FALSE(fileExists(installerPath(offer)));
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
    EXPECT_FALSE(fileExists(installerPath(makerToolOffer())));
}

TEST_F(OfferRun, UnreachableHostShowsTheFailureAndDeletesNothing) {
    const PartnerOffer& offer = makerToolOffer();
    writeFileBytes(installerPath(offer), "left from before");
    expectFailureBox(view_, offer);
    PartnerOffers offers(view_, settings(LoopbackHttpServer::deadBase()), workers_.starter());

    offers.installOffer(offer);

    EXPECT_EQ(readFileBytes(installerPath(offer)), "left from before");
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
    EXPECT_FALSE(fileExists(installerPath(offer)));
}

TEST_F(OfferRun, CloseTimeYesRunsTheMakerToolHere) {
    serveFixture(makerToolOffer(), "signed.exe");
    view_.expectMessage(makerToolCloseQuestion, MessageButtons::YesNo, "", MessageResult::Yes);
    PartnerOffers offers(view_, settings(server_.base()), workers_.starter());

    offers.closeRequested(false);

    EXPECT_EQ(workers_.count(), 0u);
    EXPECT_EQ(readFileBytes(recordPath()), expectedCommandLine(installerPath(makerToolOffer())));
    EXPECT_FALSE(fileExists(installerPath(makerToolOffer())));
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
    const Text path = installerPath(videoPlayerOffer());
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

    UniqueHandle process = installer.start(expectedCommandLine(path));
    ASSERT_TRUE(process) << "the run did not start";
    EXPECT_EQ(WaitForSingleObject(process.get(), 180000), WAIT_OBJECT_0);
    EXPECT_EQ(readFileBytes(recordPath()), expectedCommandLine(path));
    EXPECT_EQ(readFileBytes(path), checked);
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "let go once the process has started";
}

TEST_F(OfferRun, AnInstallerWithASecondNameOrReachedThroughAnotherNameIsNotHeld) {
    const Text path = installerPath(makerToolOffer());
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

    const Text folder = installerPath(videoPlayerOffer());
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
    EXPECT_FALSE(fileExists(installerPath(offer)));
    Sleep(700); // the installer would have written its record by now
    EXPECT_FALSE(fileExists(recordPath()));

    OfferSettings theseBytes = settings(server_.base());
    theseBytes.videoPlayerInstallerSha256 = digestOf(readFileBytes(fixturePath("signed.exe")));
    theseBytes.makerToolInstallerSha256 = otherBytes.videoPlayerInstallerSha256; // the other offer's pin
    PartnerOffers(view_, theseBytes, workers_.starter()).installOffer(offer);
    EXPECT_EQ(readFileBytes(recordPath()), expectedCommandLine(installerPath(offer))); // and no box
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
    EXPECT_EQ(readFileBytes(recordPath()), expectedCommandLine(installerPath(videoPlayerOffer())));
    EXPECT_EQ(markers(), Text()) << "loaded from the run folder";
}

} // namespace
