#include "tests/offers/OfferRun.h"

#include "core/Handles.h"
#include "core/HostsPaths.h"

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

bool HeldWorkers::runOldestOnThread() {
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

std::optional<InstallerRecord> installerRecord(const Text& recordPath) {
    const Text text = readFileBytes(recordPath);
    const std::size_t first = text.find('\n');
    const std::size_t second = first == Text::npos ? Text::npos : text.find('\n', first + 1);
    if (second == Text::npos) return std::nullopt;
    return InstallerRecord{text.substr(0, first), text.substr(first + 1, second - first - 1)};
}

TestCaInRootStore::TestCaInRootStore() {
    Text der = readFileBytes(fixturePath("ca.der"));
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    if (!store_ || der.empty() ||
        !CertAddEncodedCertificateToStore(
            store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &added_))
        ADD_FAILURE() << "cannot add the test CA to the Root store";
}

TestCaInRootStore::~TestCaInRootStore() {
    if (added_) CertDeleteCertificateFromStore(added_);
    if (store_) CertCloseStore(store_, 0);
}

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
