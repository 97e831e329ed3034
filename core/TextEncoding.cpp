#include "core/TextEncoding.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Byte = unsigned char;

constexpr wchar_t replacementCharacter = 0xFFFD;

// One character of a text as the editor sees it: the bytes it takes and the UTF-16 units it shows as.
// `clean` says the character keeps its meaning whatever bytes follow it; a lone DBCS lead byte, an odd
// UTF-16 byte and an invalid UTF-8 byte may not (new bytes after them could join them into another
// character), so kept bytes never end with one.
struct Character {
    std::size_t bytes;
    std::size_t units;
    wchar_t unit[2];
    bool clean;
};

bool ansiIsUtf8() {
    return GetACP() == CP_UTF8;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Any byte that does not start
// a complete valid sequence is one invalid character of its own.
inline Character nextUtf8(const Byte* p, const Byte* end) {
    const unsigned first = p[0];
    if (first < 0x80) return {1, 1, {wchar_t(first), 0}, true};
    const Character invalid{1, 1, {replacementCharacter, 0}, false};
    std::size_t following;
    std::uint32_t point;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte; later ones are always 80-BF
    if (first >= 0xC2 && first <= 0xDF) {
        following = 1;
        point = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        following = 2;
        point = first & 0x0F;
        if (first == 0xE0) low = 0xA0;  // overlong
        if (first == 0xED) high = 0x9F; // surrogates
    } else if (first >= 0xF0 && first <= 0xF4) {
        following = 3;
        point = first & 0x07;
        if (first == 0xF0) low = 0x90;  // overlong
        if (first == 0xF4) high = 0x8F; // above U+10FFFF
    } else {
        return invalid;
    }
    if (static_cast<std::size_t>(end - p) <= following) return invalid;
    for (std::size_t i = 1; i <= following; ++i) {
        const unsigned byte = p[i];
        if (byte < low || byte > high) return invalid;
        low = 0x80;
        high = 0xBF;
        point = (point << 6) | (byte & 0x3F);
    }
    if (point < 0x10000) return {following + 1, 1, {wchar_t(point), 0}, true};
    point -= 0x10000;
    return {4, 2, {wchar_t(0xD800 | (point >> 10)), wchar_t(0xDC00 | (point & 0x3FF))}, true};
}

// Walkers read one character with next(p, end). Where asciiIsItself() holds, every byte below 0x80 is
// one clean character of the same value, so the loops below take plain ASCII eight bytes at a time.
struct Utf8Walker {
    bool asciiIsItself() const { return true; }
    Character next(const Byte* p, const Byte* end) const { return nextUtf8(p, end); }
};

template <bool bigEndian> struct Utf16Walker {
    bool asciiIsItself() const { return false; }
    Character next(const Byte* p, const Byte* end) const {
        if (end - p < 2) return {1, 1, {replacementCharacter, 0}, false};
        const unsigned unit = bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
        return {2, 1, {wchar_t(unit), 0}, true};
    }
};

// The ANSI code page's characters, taken from MultiByteToWideChar itself so that walking a text one
// character at a time gives exactly what converting it whole gives: every byte alone, and every pair
// that starts with a lead byte. A pair that converts to more than one character means the code page
// takes the lead byte alone there.
class AnsiCharacters {
  public:
    AnsiCharacters() {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char single = static_cast<char>(byte);
            singleUnits_[byte] = convert(&single, 1, single_[byte]);
            lead_[byte] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(byte)) != FALSE;
            if (!lead_[byte]) continue;
            row_[byte] = static_cast<std::uint16_t>(pairs_.size() / 256);
            for (unsigned trail = 0; trail < 256; ++trail) {
                const char pair[2] = {single, static_cast<char>(trail)};
                wchar_t units[2];
                pairs_.push_back(convert(pair, 2, units) == 1 ? units[0] : noPair);
            }
        }
        for (unsigned byte = 0; byte < 0x80; ++byte)
            asciiIsItself_ =
                asciiIsItself_ && !lead_[byte] && singleUnits_[byte] == 1 && single_[byte][0] == byte;
    }

    bool asciiIsItself() const { return asciiIsItself_; }

    Character next(const Byte* p, const Byte* end) const {
        const Byte first = p[0];
        if (lead_[first] && end - p >= 2) {
            const std::uint32_t unit = pairs_[std::size_t(row_[first]) * 256 + p[1]];
            if (unit != noPair) return {2, 1, {wchar_t(unit), 0}, true};
        }
        return {1, singleUnits_[first], {single_[first][0], single_[first][1]}, !lead_[first]};
    }

  private:
    static constexpr std::uint32_t noPair = 0x10000; // the code page takes the lead byte alone

    static std::size_t convert(const char* bytes, int size, wchar_t (&units)[2]) {
        units[0] = units[1] = 0;
        const int count = MultiByteToWideChar(CP_ACP, 0, bytes, size, units, 2);
        return count > 0 ? static_cast<std::size_t>(count) : 0;
    }

    wchar_t single_[256][2];
    std::size_t singleUnits_[256];
    bool lead_[256];
    std::uint16_t row_[256] = {};
    std::vector<std::uint32_t> pairs_;
    bool asciiIsItself_ = true;
};

const AnsiCharacters& ansiCharacters() {
    static const AnsiCharacters characters; // the ANSI code page is fixed for the process
    return characters;
}

const Byte* bytesOf(const char* data) {
    return reinterpret_cast<const Byte*>(data);
}

std::size_t firstZeroByte(const char* data, std::size_t size) {
    if (size == 0) return 0;
    const void* zero = std::memchr(data, 0, size);
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data) : size;
}

std::string_view byteOrderMark(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return "\xEF\xBB\xBF";
    case TextEncoding::Utf16Le:
        return "\xFF\xFE";
    case TextEncoding::Utf16Be:
        return "\xFE\xFF";
    default:
        return {};
    }
}

bool startsWithByteOrderMark(const char* data, std::size_t size, TextEncoding encoding) {
    const std::string_view mark = byteOrderMark(encoding);
    return mark.empty() || (size >= mark.size() && std::memcmp(data, mark.data(), mark.size()) == 0);
}

// Whether the eight bytes at p are all plain ASCII.
inline bool eightAscii(const Byte* p, const Byte* end) {
    if (end - p < 8) return false;
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080ull) == 0;
}

inline bool sameAscii(const Byte* p, const wchar_t* units) {
    bool same = true;
    for (int i = 0; i < 8; ++i)
        same = same && units[i] == p[i];
    return same;
}

template <class Walker> std::size_t countUnits(const Walker& walker, const Byte* p, const Byte* end) {
    std::size_t units = 0;
    while (p < end) {
        if (walker.asciiIsItself() && eightAscii(p, end)) {
            units += 8;
            p += 8;
            continue;
        }
        const Character c = walker.next(p, end);
        units += c.units;
        p += c.bytes;
    }
    return units;
}

template <class Walker> std::wstring decodeWith(const Walker& walker, const Byte* p, const Byte* end) {
    std::wstring text(countUnits(walker, p, end), L'\0'); // counted first: allocated once, at its size
    wchar_t* out = text.data();
    while (p < end) {
        if (walker.asciiIsItself() && eightAscii(p, end)) {
            for (int i = 0; i < 8; ++i)
                *out++ = p[i];
            p += 8;
            continue;
        }
        const Character c = walker.next(p, end);
        for (std::size_t i = 0; i < c.units; ++i)
            *out++ = c.unit[i];
        p += c.bytes;
    }
    return text;
}

std::wstring decodeAnsi(const char* data, std::size_t size) {
    if (size == 0 || size > INT_MAX) return std::wstring();
    const int units = MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(size), nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, data, static_cast<int>(size), text.data(), units);
    return text;
}

bool isSurrogate(wchar_t unit, unsigned first) {
    return (unit & 0xFC00) == first;
}

// UTF-8 of the text; a lone surrogate cannot be held and becomes U+FFFD.
bool appendUtf8(Bytes& out, std::wstring_view text) {
    auto forEachPoint = [&](auto visit) {
        bool held = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            std::uint32_t point = text[i];
            if (isSurrogate(text[i], 0xD800) && i + 1 < text.size() && isSurrogate(text[i + 1], 0xDC00)) {
                point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (isSurrogate(text[i], 0xD800) || isSurrogate(text[i], 0xDC00)) {
                point = replacementCharacter;
                held = false;
            }
            visit(point);
        }
        return held;
    };
    std::size_t size = 0;
    forEachPoint([&](std::uint32_t point) {
        size += point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
    });
    std::size_t at = out.size();
    out.resize(at + size);
    char* p = out.data() + at;
    return forEachPoint([&](std::uint32_t point) {
        if (point < 0x80) {
            *p++ = static_cast<char>(point);
        } else if (point < 0x800) {
            *p++ = static_cast<char>(0xC0 | point >> 6);
            *p++ = static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            *p++ = static_cast<char>(0xE0 | point >> 12);
            *p++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
            *p++ = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | point >> 18);
            *p++ = static_cast<char>(0x80 | (point >> 12 & 0x3F));
            *p++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
            *p++ = static_cast<char>(0x80 | (point & 0x3F));
        }
    });
}

bool appendAnsi(Bytes& out, std::wstring_view text) {
    if (ansiIsUtf8()) return appendUtf8(out, text);
    if (text.empty()) return true;
    if (text.size() > INT_MAX) return false;
    // Without WC_NO_BEST_FIT_CHARS a character missing from the code page may silently become a look-alike
    // (an accented letter its plain one) and not count as a stand-in.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    BOOL usedDefault = FALSE;
    const int written =
        WideCharToMultiByte(CP_ACP, flags, text.data(), length, out.data() + at, size, nullptr, &usedDefault);
    return written == size && !usedDefault;
}

bool appendEncoded(Bytes& out, std::wstring_view text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Ansi:
        return appendAnsi(out, text);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return appendUtf8(out, text);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        const bool bigEndian = encoding == TextEncoding::Utf16Be;
        std::size_t at = out.size();
        out.resize(at + 2 * text.size());
        for (wchar_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            out[at++] = bigEndian ? high : low;
            out[at++] = bigEndian ? low : high;
        }
        return true;
    }
    }
    return true;
}

bool sameUnits(const Character& character, const wchar_t* units) {
    return character.units < 1 ||
           (units[0] == character.unit[0] && (character.units < 2 || units[1] == character.unit[1]));
}

// The original's characters walked against the edited text: first the longest common prefix (ending
// at a clean character), then, after it, the longest common suffix aligned at both ends.
template <class Walker>
EditedBytes splice(std::wstring_view edited, const char* original, std::size_t begin, std::size_t end,
                   TextEncoding encoding, const Walker& walker) {
    const Byte* base = bytesOf(original);
    const wchar_t* units = edited.data();
    const std::size_t editedUnits = edited.size();
    const bool ascii = walker.asciiIsItself();

    std::size_t at = begin, matched = 0;
    std::size_t headEnd = begin, headUnits = 0;
    while (at < end) {
        if (ascii && matched + 8 <= editedUnits && eightAscii(base + at, base + end) &&
            sameAscii(base + at, units + matched)) {
            headEnd = at += 8;
            headUnits = matched += 8;
            continue;
        }
        const Character c = walker.next(base + at, base + end);
        if (matched + c.units > editedUnits || !sameUnits(c, units + matched)) break;
        at += c.bytes;
        matched += c.units;
        if (c.clean) {
            headEnd = at;
            headUnits = matched;
        }
    }
    EditedBytes result;
    if (at == end && matched == editedUnits) {
        result.headEnd = result.tailBegin = result.tailEnd = end;
        return result;
    }

    const std::size_t originalUnits = headUnits + countUnits(walker, base + headEnd, base + end);
    // The character at unit k of the original faces unit k + editedUnits - originalUnits of the edited
    // text; the suffix is what follows the last character that differs or would reach into the prefix.
    auto faces = [&](std::size_t k) { return k + editedUnits >= originalUnits + headUnits; };
    auto facing = [&](std::size_t k) { return units + (k + editedUnits - originalUnits); };
    std::size_t tailBegin = headEnd, tailUnits = headUnits, k = headUnits;
    at = headEnd;
    while (at < end) {
        if (ascii && eightAscii(base + at, base + end) && faces(k) && sameAscii(base + at, facing(k))) {
            at += 8;
            k += 8;
            continue;
        }
        const Character c = walker.next(base + at, base + end);
        const bool kept = faces(k) && sameUnits(c, facing(k));
        at += c.bytes;
        k += c.units;
        if (!kept) {
            tailBegin = at;
            tailUnits = k;
        }
    }
    result.headEnd = headEnd;
    result.tailBegin = tailBegin;
    result.tailEnd = end;
    result.everyCharacterHeld = appendEncoded(
        result.middle, edited.substr(headUnits, tailUnits + editedUnits - originalUnits - headUnits),
        encoding);
    return result;
}

} // namespace

TextEncoding detectEncoding(const char* data, std::size_t size) {
    const Byte* bytes = bytesOf(data);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TextEncoding::Utf16Le;
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TextEncoding::Utf16Be;
    if (size >= 3 && startsWithByteOrderMark(data, size, TextEncoding::Utf8Bom)) return TextEncoding::Utf8Bom;

    bool multiByte = false;
    const Byte* p = bytes;
    const Byte* end = bytes + size;
    while (p < end) {
        // Eight plain ASCII bytes at a time: no high bit and no zero byte among them.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t highBits = 0x8080808080808080ull;
            if (((word | ((word - 0x0101010101010101ull) & ~word)) & highBits) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p == 0) break; // the text ends here
        const Character c = nextUtf8(p, end);
        if (!c.clean) return TextEncoding::Ansi;
        multiByte = multiByte || c.bytes > 1;
        p += c.bytes;
    }
    return multiByte ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

std::size_t byteOrderMarkSize(TextEncoding encoding) {
    return byteOrderMark(encoding).size();
}

std::size_t textByteCount(const char* data, std::size_t size, TextEncoding encoding) {
    if (encoding != TextEncoding::Utf16Le && encoding != TextEncoding::Utf16Be)
        return firstZeroByte(data, size);
    for (std::size_t at = byteOrderMarkSize(encoding); at + 1 < size; at += 2)
        if (data[at] == 0 && data[at + 1] == 0) return at;
    return size;
}

std::wstring decodeText(const char* data, std::size_t size, TextEncoding encoding) {
    const std::size_t end = textByteCount(data, size, encoding);
    const std::size_t begin = std::min(byteOrderMarkSize(encoding), end);
    const Byte* p = bytesOf(data) + begin;
    const Byte* stop = bytesOf(data) + end;
    switch (encoding) {
    case TextEncoding::Ansi:
        return ansiIsUtf8() ? decodeWith(Utf8Walker(), p, stop) : decodeAnsi(data, end);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return decodeWith(Utf8Walker(), p, stop);
    case TextEncoding::Utf16Le:
        return decodeWith(Utf16Walker<false>(), p, stop);
    case TextEncoding::Utf16Be:
        return decodeWith(Utf16Walker<true>(), p, stop);
    }
    return std::wstring();
}

EncodedText encodeText(std::wstring_view text, TextEncoding encoding) {
    EncodedText result;
    const std::string_view mark = byteOrderMark(encoding);
    result.bytes.assign(mark.begin(), mark.end());
    result.everyCharacterHeld = appendEncoded(result.bytes, text, encoding);
    return result;
}

EditedBytes spliceEdited(std::wstring_view edited, const char* original, std::size_t originalSize,
                         TextEncoding encoding) {
    if (!startsWithByteOrderMark(original, originalSize, encoding)) {
        // Not the original of this encoding (or none at all): nothing can be kept.
        EditedBytes result;
        EncodedText whole = encodeText(edited, encoding);
        result.middle = std::move(whole.bytes);
        result.everyCharacterHeld = whole.everyCharacterHeld;
        return result;
    }
    const std::size_t begin = byteOrderMarkSize(encoding);
    const std::size_t end = textByteCount(original, originalSize, encoding);
    switch (encoding) {
    case TextEncoding::Ansi:
        if (ansiIsUtf8()) return splice(edited, original, begin, end, encoding, Utf8Walker());
        return splice(edited, original, begin, end, encoding, ansiCharacters());
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return splice(edited, original, begin, end, encoding, Utf8Walker());
    case TextEncoding::Utf16Le:
        return splice(edited, original, begin, end, encoding, Utf16Walker<false>());
    case TextEncoding::Utf16Be:
        return splice(edited, original, begin, end, encoding, Utf16Walker<true>());
    }
    return EditedBytes();
}

EncodedText encodeEdited(std::wstring_view edited, const char* original, std::size_t originalSize,
                         TextEncoding encoding) {
    const EditedBytes pieces = spliceEdited(edited, original, originalSize, encoding);
    EncodedText result;
    result.everyCharacterHeld = pieces.everyCharacterHeld;
    result.bytes.reserve(pieces.size());
    result.bytes.insert(result.bytes.end(), original, original + pieces.headEnd);
    result.bytes.insert(result.bytes.end(), pieces.middle.begin(), pieces.middle.end());
    result.bytes.insert(result.bytes.end(), original + pieces.tailBegin, original + pieces.tailEnd);
    return result;
}
