#include "offers/HeldInstaller.h"

#include "core/SystemLibraries.h"
#include "core/WidePath.h"

#include <windows.h>
// windows.h first: these rely on its types.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <vector>

namespace {

std::wstring finalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length); // the size asked for, terminator included
    }
}

std::wstring fullPathOf(const std::wstring& path) {
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return std::wstring();
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return std::wstring();
    full.resize(length);
    return full;
}

// "\\?\C:\x" is "C:\x", "\\?\UNC\server\share\x" is "\\server\share\x".
std::wstring withoutLongPathPrefix(const std::wstring& path) {
    const std::wstring unc = L"\\\\?\\UNC\\";
    const std::wstring local = L"\\\\?\\";
    if (path.size() >= unc.size() &&
        CompareStringOrdinal(path.c_str(), static_cast<int>(unc.size()), unc.c_str(), -1, TRUE) == CSTR_EQUAL)
        return L"\\\\" + path.substr(unc.size());
    if (path.compare(0, local.size(), local) == 0) return path.substr(local.size());
    return path;
}

// SHA-256 through the system's CryptoAPI (advapi32, a KnownDLL): no hashing code of the program's own.
class Sha256Hasher {
  public:
    Sha256Hasher() {
        ok_ = CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
              CryptCreateHash(provider_, CALG_SHA_256, 0, 0, &hash_);
    }
    ~Sha256Hasher() {
        if (hash_) CryptDestroyHash(hash_);
        if (provider_) CryptReleaseContext(provider_, 0);
    }
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void add(const unsigned char* bytes, DWORD size) {
        if (ok_ && size) ok_ = CryptHashData(hash_, bytes, size, 0) != FALSE;
    }
    std::optional<Sha256Digest> finish() {
        Sha256Digest digest{};
        DWORD size = static_cast<DWORD>(digest.size());
        if (!ok_ || !CryptGetHashParam(hash_, HP_HASHVAL, digest.data(), &size, 0) || size != digest.size())
            return std::nullopt;
        return digest;
    }

  private:
    HCRYPTPROV provider_ = 0;
    HCRYPTHASH hash_ = 0;
    bool ok_ = false;
};

// wintrust.dll is no KnownDLL: imported statically it would be looked for in the exe's folder first. So
// it is loaded from the system folder when first needed; missing functions make every check fail.
struct Wintrust {
    decltype(&WinVerifyTrust) verifyTrust;
    decltype(&WTHelperProvDataFromStateData) providerData;
    decltype(&WTHelperGetProvSignerFromChain) signerFromChain;
    decltype(&WTHelperGetProvCertFromChain) certificateFromChain;

    bool complete() const { return verifyTrust && providerData && signerFromChain && certificateFromChain; }
};

const Wintrust& wintrust() {
    static const Wintrust functions = [] {
        HMODULE module = loadSystemLibrary("wintrust.dll");
        return Wintrust{
            systemFunction<decltype(&WinVerifyTrust)>(module, "WinVerifyTrust"),
            systemFunction<decltype(&WTHelperProvDataFromStateData)>(module, "WTHelperProvDataFromStateData"),
            systemFunction<decltype(&WTHelperGetProvSignerFromChain)>(module,
                                                                      "WTHelperGetProvSignerFromChain"),
            systemFunction<decltype(&WTHelperGetProvCertFromChain)>(module, "WTHelperGetProvCertFromChain"),
        };
    }();
    return functions;
}

// The verification state is closed on every path, whatever the verdict.
class TrustVerification {
  public:
    TrustVerification(const Wintrust& wintrust, HANDLE file, const Text& path)
        : wintrust_(wintrust), path_(wideFromAnsi(path)) {
        fileInfo_.cbStruct = sizeof(fileInfo_);
        fileInfo_.pcwszFilePath = path_.c_str();
        fileInfo_.hFile = file; // verify what the handle holds, not whatever the path names later
        data_.cbStruct = sizeof(data_);
        data_.dwUIChoice = WTD_UI_NONE;
        data_.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
        data_.dwUnionChoice = WTD_CHOICE_FILE;
        data_.pFile = &fileInfo_;
        data_.dwStateAction = WTD_STATEACTION_VERIFY;
        status_ = wintrust_.verifyTrust(nullptr, &action_, &data_);
    }
    ~TrustVerification() {
        data_.dwStateAction = WTD_STATEACTION_CLOSE;
        wintrust_.verifyTrust(nullptr, &action_, &data_);
    }
    TrustVerification(const TrustVerification&) = delete;
    TrustVerification& operator=(const TrustVerification&) = delete;

    bool trusted() const { return status_ == ERROR_SUCCESS; }

    // The certificate that signed the file, as this verification saw it; null when there is none.
    PCCERT_CONTEXT signerCertificate() const {
        CRYPT_PROVIDER_DATA* provider = wintrust_.providerData(data_.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer = provider ? wintrust_.signerFromChain(provider, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* certificate = signer ? wintrust_.certificateFromChain(signer, 0) : nullptr;
        return certificate ? certificate->pCert : nullptr;
    }

  private:
    const Wintrust& wintrust_;
    std::wstring path_;
    GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_FILE_INFO fileInfo_{};
    WINTRUST_DATA data_{};
    LONG status_ = 0;
};

bool rewind(HANDLE file) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE;
}
} // namespace

bool sameFilePath(const std::wstring& finalPath, const std::wstring& givenPath) {
    std::wstring a = withoutLongPathPrefix(finalPath);
    std::wstring b = withoutLongPathPrefix(givenPath);
    if (a.empty() || b.empty()) return false;
    // Ordinal and without case, as the file system itself matches names.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

std::optional<Sha256Digest> sha256Of(const unsigned char* bytes, std::size_t size) {
    Sha256Hasher hasher;
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        hasher.add(bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return hasher.finish();
}

HeldInstaller::HeldInstaller(const Text& path) : path_(path) {
    // FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link or junction is opened as itself and refused below,
    // instead of being followed to a target that the link could be turned away from later.
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) return;
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return;
    if (information.nNumberOfLinks != 1) return;
    // A link among the folders above, or a short name, would let the path name another file later.
    if (!sameFilePath(finalPathOf(file.get()), fullPathOf(wideFromAnsi(path)))) return;
    file_ = std::move(file);
}

std::optional<Sha256Digest> HeldInstaller::sha256() const {
    if (!file_ || !rewind(file_.get())) return std::nullopt;
    Sha256Hasher hasher;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return std::nullopt;
        if (read == 0) break;
        hasher.add(buffer.data(), read);
    }
    return hasher.finish();
}

// Any valid signature is not enough (and Wine accepts an untrusted CA): the signer must be a pinned one.
bool HeldInstaller::signedByOneOf(const std::vector<Sha256Digest>& pinnedSigners) const {
    const Wintrust& functions = wintrust();
    if (!file_ || !functions.complete() || !rewind(file_.get())) return false;
    TrustVerification verification(functions, file_.get(), path_);
    if (!verification.trusted()) return false;
    PCCERT_CONTEXT certificate = verification.signerCertificate();
    if (!certificate) return false;
    std::optional<Sha256Digest> thumbprint = sha256Of(certificate->pbCertEncoded, certificate->cbCertEncoded);
    return thumbprint &&
           std::find(pinnedSigners.begin(), pinnedSigners.end(), *thumbprint) != pinnedSigners.end();
}

UniqueHandle HeldInstaller::start(const Text& commandLine, const Text& currentFolder) {
    std::vector<char> mutableCommandLine(commandLine.begin(), commandLine.end());
    mutableCommandLine.push_back('\0'); // CreateProcessA may write into it
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    bool started = file_ && CreateProcessA(nullptr, mutableCommandLine.data(), nullptr, nullptr, FALSE, 0,
                                           nullptr, currentFolder.c_str(), &startup, &process) != FALSE;
    file_.close();
    if (!started) return UniqueHandle();
    UniqueHandle thread(process.hThread);
    return UniqueHandle(process.hProcess);
}
