#include "offers/OfferSettings.h"

#ifndef QUILLANE_MAKER_TOOL_DOWNLOAD_BASE
#define QUILLANE_MAKER_TOOL_DOWNLOAD_BASE ""
#endif
#ifndef QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE
#define QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE ""
#endif
#ifndef QUILLANE_INSTALLER_SIGNER_SHA256
#define QUILLANE_INSTALLER_SIGNER_SHA256 ""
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
} // namespace

std::vector<std::array<unsigned char, 32>> parseThumbprints(const Text& text) {
    std::vector<std::array<unsigned char, 32>> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        Text digits;
        bool valid = true;
        for (std::size_t i = pos; i < end; ++i) {
            if (text[i] == ':') continue;
            if (hexValue(text[i]) < 0) valid = false;
            digits += text[i];
        }
        if (valid && digits.size() == 64) {
            std::array<unsigned char, 32> thumbprint{};
            for (std::size_t i = 0; i < 32; ++i)
                thumbprint[i] =
                    static_cast<unsigned char>(hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
            result.push_back(thumbprint);
        }
        pos = end + 1;
    }
    return result;
}

OfferSettings builtOfferSettings() {
    return OfferSettings{QUILLANE_MAKER_TOOL_DOWNLOAD_BASE, QUILLANE_VIDEO_PLAYER_DOWNLOAD_BASE,
                         parseThumbprints(QUILLANE_INSTALLER_SIGNER_SHA256)};
}
