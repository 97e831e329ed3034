#include "offers/OfferSettings.h"

#include <algorithm>
#include <cctype>

#ifndef QUILLANE_MAKER_TOOL_DOWNLOAD_BASE
#define QUILLANE_MAKER_TOOL_DOWNLOAD_BASE ""
#endif
#ifndef QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE
#define QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE ""
#endif
#ifndef QUILLANE_INSTALLER_SIGNER_SHA256
#define QUILLANE_INSTALLER_SIGNER_SHA256 ""
#endif
#ifndef QUILLANE_MAKER_TOOL_INSTALLER_SHA256
#define QUILLANE_MAKER_TOOL_INSTALLER_SHA256 ""
#endif
#ifndef QUILLANE_VIDEO_PLAYER_INSTALLER_SHA256
#define QUILLANE_VIDEO_PLAYER_INSTALLER_SHA256 ""
#endif

#ifdef QUILLANE_ALLOW_LOOPBACK_HTTP
const bool loopbackHttpAllowed = true;
#else
const bool loopbackHttpAllowed = false;
#endif

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSeparator(char c) {
    return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool startsWithIgnoringCase(const Text& text, const Text& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}
} // namespace

std::optional<Sha256Digest> parseSha256(const Text& text) {
    Text digits;
    for (char c : text) {
        if (c == ':') continue;
        if (hexValue(c) < 0) return std::nullopt;
        digits += c;
    }
    if (digits.size() != 64) return std::nullopt;
    Sha256Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<unsigned char>(hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
    return digest;
}

std::vector<Sha256Digest> parseThumbprints(const Text& text) {
    std::vector<Sha256Digest> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        if (end > pos) {
            std::optional<Sha256Digest> thumbprint = parseSha256(text.substr(pos, end - pos));
            if (!thumbprint) return {};
            result.push_back(*thumbprint);
        }
        pos = end + 1;
    }
    return result;
}

bool isAllowedDownloadBase(const Text& base, bool allowLoopbackHttp) {
    const Text https = "https://";
    if (startsWithIgnoringCase(base, https)) return base.size() > https.size() && base[https.size()] != '/';
    if (!allowLoopbackHttp) return false;
    // Exactly the loopback address, with at most a port: "http://127.0.0.1.example" or
    // "http://127.0.0.1@example" name another host.
    const Text loopback = "http://127.0.0.1";
    if (!startsWithIgnoringCase(base, loopback)) return false;
    Text rest = base.substr(loopback.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return true;
    return rest.size() > 1 && rest[0] == ':' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

OfferSettings builtOfferSettings() {
    OfferSettings settings{QUILLANE_MAKER_TOOL_DOWNLOAD_BASE, QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE,
                           parseThumbprints(QUILLANE_INSTALLER_SIGNER_SHA256),
                           parseSha256(QUILLANE_MAKER_TOOL_INSTALLER_SHA256),
                           parseSha256(QUILLANE_VIDEO_PLAYER_INSTALLER_SHA256)};
    // A hash that is set but unreadable must not let any signed file through: then nothing runs.
    if ((!Text(QUILLANE_MAKER_TOOL_INSTALLER_SHA256).empty() && !settings.makerToolInstallerSha256) ||
        (!Text(QUILLANE_VIDEO_PLAYER_INSTALLER_SHA256).empty() && !settings.videoPlayerInstallerSha256))
        settings.pinnedSigners.clear();
    return settings;
}
