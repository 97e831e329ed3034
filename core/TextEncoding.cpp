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

bool bigEndian(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf16BeNoBom;
}

bool startsWithByteOrderMark(const char* data, std::size_t size, TextEncoding encoding) {
    const std::string_view mark = byteOrderMark(encoding);
    return mark.empty() || (size >= mark.size() && std::memcmp(data, mark.data(), mark.size()) == 0);
}

constexpr std::uint64_t everyByte(unsigned byte) {
    return 0x0101010101010101ull * byte;
}

inline bool hasZeroByte(std::uint64_t word) {
    return ((word - everyByte(1)) & ~word & everyByte(0x80)) != 0;
}

inline std::uint64_t wordAt(const Byte* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Whether the eight bytes at p are all plain ASCII.
inline bool eightAscii(const Byte* p, const Byte* end) {
    return end - p >= 8 && (wordAt(p) & everyByte(0x80)) == 0;
}

// Whether the eight bytes at p are plain ASCII without a CR or LF among them.
inline bool eightPlain(const Byte* p, const Byte* end) {
    if (end - p < 8) return false;
    const std::uint64_t word = wordAt(p);
    return (word & everyByte(0x80)) == 0 && !hasZeroByte(word ^ everyByte('\n')) &&
           !hasZeroByte(word ^ everyByte('\r'));
}

// Whether the eight units at `units` are the eight ASCII bytes at p: four units at a time, their high
// bytes zero and their low bytes packed side by side.
inline bool sameAscii(const Byte* p, const wchar_t* units) {
    static_assert(sizeof(wchar_t) == 2);
    std::uint64_t four[2];
    std::memcpy(four, units, 16);
    if (((four[0] | four[1]) & 0xFF00FF00FF00FF00ull) != 0) return false;
    auto packed = [](std::uint64_t w) {
        return (w & 0xFF) | (w >> 8 & 0xFF00) | (w >> 16 & 0xFF0000) | (w >> 24 & 0xFF000000);
    };
    return (packed(four[0]) | packed(four[1]) << 32) == wordAt(p);
}

inline bool isBreakUnit(wchar_t unit) {
    return unit == L'\r' || unit == L'\n';
}

inline bool isBreak(const Character& c) {
    return c.units == 1 && isBreakUnit(c.unit[0]);
}

// The bytes of the line break whose first character `c` is at p: a CR and the LF after it are one.
template <class Walker>
std::size_t breakBytes(const Walker& walker, const Character& c, const Byte* p, const Byte* end) {
    if (c.unit[0] != L'\r' || p + c.bytes >= end) return c.bytes;
    const Character next = walker.next(p + c.bytes, end);
    return isBreak(next) && next.unit[0] == L'\n' ? c.bytes + next.bytes : c.bytes;
}

// The units of the edited text's line break at `at` (0 when there is none): CR LF, or LF or CR alone.
inline std::size_t editedBreak(const wchar_t* units, std::size_t at, std::size_t size) {
    if (at >= size || !isBreakUnit(units[at])) return 0;
    return units[at] == L'\r' && at + 1 < size && units[at + 1] == L'\n' ? 2 : 1;
}

// The units the text decodes to, each line break counted as CR LF.
template <class Walker> std::size_t countUnits(const Walker& walker, const Byte* p, const Byte* end) {
    std::size_t units = 0;
    while (p < end) {
        if (walker.asciiIsItself() && eightPlain(p, end)) {
            units += 8;
            p += 8;
            continue;
        }
        const Character c = walker.next(p, end);
        if (isBreak(c)) {
            units += 2;
            p += breakBytes(walker, c, p, end);
            continue;
        }
        units += c.units;
        p += c.bytes;
    }
    return units;
}

template <class Walker> std::wstring decodeWith(const Walker& walker, const Byte* p, const Byte* end) {
    std::wstring text(countUnits(walker, p, end), L'\0'); // counted first: allocated once, at its size
    wchar_t* out = text.data();
    while (p < end) {
        if (walker.asciiIsItself() && eightPlain(p, end)) {
            for (int i = 0; i < 8; ++i)
                *out++ = p[i];
            p += 8;
            continue;
        }
        const Character c = walker.next(p, end);
        if (isBreak(c)) {
            *out++ = L'\r';
            *out++ = L'\n';
            p += breakBytes(walker, c, p, end);
            continue;
        }
        for (std::size_t i = 0; i < c.units; ++i)
            *out++ = c.unit[i];
        p += c.bytes;
    }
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
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16LeNoBom:
    case TextEncoding::Utf16BeNoBom: {
        const bool big = bigEndian(encoding);
        std::size_t at = out.size();
        out.resize(at + 2 * text.size());
        for (wchar_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            out[at++] = big ? high : low;
            out[at++] = big ? low : high;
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

// ---- matching an edited text to its original by lines

constexpr std::uint64_t hashStart = 0xcbf29ce484222325ull;
inline std::uint64_t hashed(std::uint64_t hash, unsigned unit) {
    return (hash ^ unit) * 0x100000001b3ull;
}

// Where a line starts, and a hash of its characters without its line break.
struct LineMark {
    std::uint64_t hash;
    std::size_t begin;
};

// The lines of the original's bytes [at, end): each but the last ends with a line break; the last (maybe
// empty) ends at `end`.
template <class Walker>
void markOriginalLines(const Walker& walker, const Byte* base, std::size_t at, std::size_t end,
                       std::vector<LineMark>& marks) {
    const Byte* stop = base + end;
    std::size_t lineBegin = at;
    std::uint64_t hash = hashStart;
    while (at < end) {
        const Byte* p = base + at;
        if (walker.asciiIsItself() && eightPlain(p, stop)) {
            for (int i = 0; i < 8; ++i)
                hash = hashed(hash, p[i]);
            at += 8;
            continue;
        }
        const Character c = walker.next(p, stop);
        if (isBreak(c)) {
            at += breakBytes(walker, c, p, stop);
            marks.push_back({hash, lineBegin});
            lineBegin = at;
            hash = hashStart;
            continue;
        }
        for (std::size_t i = 0; i < c.units; ++i)
            hash = hashed(hash, c.unit[i]);
        at += c.bytes;
    }
    marks.push_back({hash, lineBegin});
}

void markEditedLines(const wchar_t* units, std::size_t at, std::size_t end, std::vector<LineMark>& marks) {
    std::size_t lineBegin = at;
    std::uint64_t hash = hashStart;
    while (at < end) {
        const std::size_t brk = editedBreak(units, at, end);
        if (brk > 0) {
            at += brk;
            marks.push_back({hash, lineBegin});
            lineBegin = at;
            hash = hashStart;
            continue;
        }
        hash = hashed(hash, units[at++]);
    }
    marks.push_back({hash, lineBegin});
}

// Pairs of equal lines (by their hashes) of two lists of lines, in order: common heads and tails, gaps of
// a few lines where the texts soon go on alike, then lines that occur once in each as anchors (their longest
// run in the same order), the same again between anchors, and for a small gap without anchors a plain table.
// A larger gap without anchors is left unmatched, so that a text rewritten whole costs no more than a linear
// pass.
class LineDiff {
  public:
    using Pair = std::pair<std::uint32_t, std::uint32_t>;

    LineDiff(const std::vector<LineMark>& a, const std::vector<LineMark>& b) : a_(a), b_(b) {}

    std::vector<Pair> run() {
        compare(0, static_cast<std::uint32_t>(a_.size()), 0, static_cast<std::uint32_t>(b_.size()), 0);
        return std::move(pairs_);
    }

  private:
    static constexpr std::size_t tableCells = 1 << 16;
    static constexpr int deepest = 16;

    bool same(std::uint32_t i, std::uint32_t j) const { return a_[i].hash == b_[j].hash; }
    // The same, and each the last line of its text or neither.
    bool alike(std::uint32_t i, std::uint32_t j) const {
        return same(i, j) && (i + 1 == a_.size()) == (j + 1 == b_.size());
    }

    void compare(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1, int depth) {
        std::uint32_t tail = 0;
        while (a0 < a1 - tail && b0 < b1 - tail && alike(a1 - 1 - tail, b1 - 1 - tail))
            ++tail;
        a1 -= tail;
        b1 -= tail;
        for (;;) {
            while (a0 < a1 && b0 < b1 && alike(a0, b0))
                pairs_.push_back({a0++, b0++});
            if (a0 == a1 || b0 == b1) break;
            // A few lines changed here, and the texts go on alike soon after: the gap alone is compared.
            std::uint32_t skipA, skipB;
            if (!resumes(a0, a1, b0, b1, skipA, skipB)) {
                gap(a0, a1, b0, b1, depth);
                break;
            }
            gap(a0, a0 + skipA, b0, b0 + skipB, depth);
            a0 += skipA;
            b0 += skipB;
        }
        for (std::uint32_t k = 0; k < tail; ++k)
            pairs_.push_back({a1 + k, b1 + k});
    }

    // Where the texts go on alike after (a0, b0), within a few lines: `confirm` lines alike in a row (or
    // all that are left of both), not all empty, the nearest first.
    bool resumes(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1, std::uint32_t& skipA,
                 std::uint32_t& skipB) const {
        constexpr std::uint32_t reach = 48, confirm = 4;
        for (std::uint32_t distance = 1; distance <= reach; ++distance)
            for (std::uint32_t x = 0; x <= distance; ++x) {
                const std::uint32_t y = distance - x;
                if (a0 + x >= a1 || b0 + y >= b1) continue;
                std::uint32_t run = 0;
                bool characters = false;
                while (run < confirm && a0 + x + run < a1 && b0 + y + run < b1 &&
                       alike(a0 + x + run, b0 + y + run))
                    characters = a_[a0 + x + run++].hash != hashStart || characters;
                if (characters && (run == confirm || (a0 + x + run == a1 && b0 + y + run == b1))) {
                    skipA = x;
                    skipB = y;
                    return true;
                }
            }
        return false;
    }

    void gap(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1, int depth) {
        // Unique lines first: the table alone might pair blank lines and leave a unique one out.
        if (a0 < a1 && b0 < b1 && (depth >= deepest || !anchored(a0, a1, b0, b1, depth)) &&
            std::size_t(a1 - a0) * (b1 - b0) <= tableCells)
            table(a0, a1, b0, b1);
    }

    // False when there is no anchor.
    bool anchored(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1, int depth) {
        const std::vector<Pair> chain = longestInOrder(uniqueInBoth(a0, a1, b0, b1));
        if (chain.empty()) return false;
        std::uint32_t i = a0, j = b0;
        for (const Pair& anchor : chain) {
            compare(i, anchor.first, j, anchor.second, depth + 1);
            pairs_.push_back(anchor);
            i = anchor.first + 1;
            j = anchor.second + 1;
        }
        compare(i, a1, j, b1, depth + 1);
        return true;
    }

    // The lines of a_[a0, a1) whose hash occurs exactly once there and once in b_[b0, b1), with where.
    std::vector<Pair> uniqueInBoth(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1) {
        std::size_t capacity = 16;
        while (capacity < 2 * std::size_t(a1 - a0))
            capacity *= 2;
        const std::size_t mask = capacity - 1;
        // Open addressing on the hashes themselves: a probe reads one slot, not the lines.
        slots_.assign(capacity, Slot{0, none, none});
        auto slotOf = [&](std::uint64_t hash) {
            std::size_t slot = static_cast<std::size_t>(hash ^ (hash >> 29)) & mask;
            while (slots_[slot].inA != none && slots_[slot].hash != hash)
                slot = (slot + 1) & mask;
            return &slots_[slot];
        };
        for (std::uint32_t i = a0; i < a1; ++i) {
            Slot* slot = slotOf(a_[i].hash);
            slot->inA = slot->inA == none ? i : many;
            slot->hash = a_[i].hash;
        }
        for (std::uint32_t j = b0; j < b1; ++j) {
            Slot* slot = slotOf(b_[j].hash);
            if (slot->inA != none) slot->inB = slot->inB == none ? j : many;
        }
        std::vector<Pair> anchors;
        // An empty line is no anchor: it is too common to say where the text around it went. Nor is a text's
        // last line facing another: that pair is the weaker one.
        for (const Slot& slot : slots_)
            if (slot.inA < many && slot.inB < many && slot.hash != hashStart && alike(slot.inA, slot.inB))
                anchors.push_back({slot.inA, slot.inB});
        std::sort(anchors.begin(), anchors.end());
        return anchors;
    }

    // The longest subsequence of `anchors` (in order of their first) whose seconds increase.
    static std::vector<Pair> longestInOrder(const std::vector<Pair>& anchors) {
        std::vector<std::uint32_t> ends;                   // ends[k]: the anchor ending a run of k + 1
        std::vector<std::uint32_t> before(anchors.size()); // the anchor before each in its run
        for (std::uint32_t n = 0; n < anchors.size(); ++n) {
            const auto at =
                std::lower_bound(ends.begin(), ends.end(), anchors[n].second,
                                 [&](std::uint32_t k, std::uint32_t b) { return anchors[k].second < b; });
            before[n] = at == ends.begin() ? UINT32_MAX : *(at - 1);
            if (at == ends.end())
                ends.push_back(n);
            else
                *at = n;
        }
        std::vector<Pair> chain(ends.size());
        std::uint32_t n = ends.empty() ? UINT32_MAX : ends.back();
        for (std::size_t k = chain.size(); k-- > 0; n = before[n])
            chain[k] = anchors[n];
        return chain;
    }

    // The heaviest common subsequence, by the full table. An empty line weighs half another, and a pair
    // of which only one is a text's last line (one without a line break) a little less, so that a tie
    // keeps the line with characters, in its place.
    std::uint32_t weight(std::uint32_t i, std::uint32_t j) const {
        if (!same(i, j)) return 0;
        return (a_[i].hash == hashStart ? 2 : 4) + (alike(i, j) ? 1 : 0);
    }

    void table(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1) {
        const std::size_t rows = a1 - a0 + 1, columns = b1 - b0 + 1;
        std::vector<std::uint32_t> best(rows * columns, 0); // the weight of the best pairs from (i, j) on
        auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return best[i * columns + j]; };
        for (std::size_t i = rows - 1; i-- > 0;)
            for (std::size_t j = columns - 1; j-- > 0;) {
                const std::uint32_t w = weight(a0 + std::uint32_t(i), b0 + std::uint32_t(j));
                at(i, j) = std::max({w ? at(i + 1, j + 1) + w : 0, at(i + 1, j), at(i, j + 1)});
            }
        std::size_t i = 0, j = 0;
        while (i + 1 < rows && j + 1 < columns) {
            const std::uint32_t w = weight(a0 + std::uint32_t(i), b0 + std::uint32_t(j));
            if (w && at(i, j) == at(i + 1, j + 1) + w) {
                pairs_.push_back({a0 + std::uint32_t(i++), b0 + std::uint32_t(j++)});
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    const std::vector<LineMark>& a_;
    const std::vector<LineMark>& b_;
    // A hash of the lines: where it is in a_ and in b_, none, or many times.
    static constexpr std::uint32_t none = UINT32_MAX, many = UINT32_MAX - 1;
    struct Slot {
        std::uint64_t hash;
        std::uint32_t inA, inB;
    };
    std::vector<Slot> slots_;
    std::vector<Pair> pairs_;
};

// Builds the pieces of an edited text.
class Pieces {
  public:
    Pieces(EditedBytes& out, TextEncoding encoding) : out_(out), encoding_(encoding) {}

    void keep(std::size_t begin, std::size_t end) {
        if (end == begin) return;
        EditedBytes::Piece* last = out_.pieces.empty() ? nullptr : &out_.pieces.back();
        if (last && last->kept && last->begin + last->size == begin)
            last->size += end - begin;
        else
            out_.pieces.push_back({true, begin, end - begin});
    }

    void encode(std::wstring_view text) {
        const std::size_t at = out_.fresh.size();
        out_.everyCharacterHeld = appendEncoded(out_.fresh, text, encoding_) && out_.everyCharacterHeld;
        const std::size_t size = out_.fresh.size() - at;
        if (size == 0) return;
        EditedBytes::Piece* last = out_.pieces.empty() ? nullptr : &out_.pieces.back();
        if (last && !last->kept)
            last->size += size;
        else
            out_.pieces.push_back({false, at, size});
    }

  private:
    EditedBytes& out_;
    TextEncoding encoding_;
};

template <class Walker> class LineSplice {
  public:
    LineSplice(const Walker& walker, std::wstring_view edited, const char* original, std::size_t size,
               std::size_t begin, std::size_t end, TextEncoding encoding)
        : walker_(walker), units_(edited.data()), unitCount_(edited.size()), original_(original), size_(size),
          base_(bytesOf(original)), begin_(begin), end_(end), encoding_(encoding),
          pieces_(result_, encoding) {}

    EditedBytes run() {
        std::size_t at = begin_, u = 0;
        if (commonHead(at, u)) {
            result_.unedited = true;
            pieces_.keep(0, size_);
            return std::move(result_);
        }
        pieces_.keep(0, at);
        loneCr_ = at > begin_ && endsWithLoneCr(at) ? LoneCr::Kept : LoneCr::None;
        markOriginalLines(walker_, base_, at, end_, a_);
        markEditedLines(units_, u, unitCount_, b_);
        const std::vector<LineDiff::Pair> pairs = LineDiff(a_, b_).run();

        std::size_t freshFrom = SIZE_MAX; // the first line of a run of edited lines to encode
        std::size_t next = 0;
        for (std::size_t j = 0; j < b_.size(); ++j) {
            const bool paired = next < pairs.size() && pairs[next].second == j;
            const std::size_t i = paired ? pairs[next++].first : 0;
            if (paired && keepLine(i, j, freshFrom)) continue;
            if (freshFrom == SIZE_MAX) freshFrom = j;
        }
        encodeLines(freshFrom, b_.size());

        if (size_ > end_) {
            if (lastLineKept_)
                pieces_.keep(end_, size_);
            else
                result_.droppedAfterText = size_ - end_;
        }
        return std::move(result_);
    }

  private:
    // Walks both texts while they are the same, a line break matching any line break. True when they end
    // together; otherwise `at` and `u` are left at the start of the last line both share.
    bool commonHead(std::size_t& at, std::size_t& u) const {
        const Byte* stop = base_ + end_;
        std::size_t lineAt = at, lineU = u;
        while (at < end_) {
            const Byte* p = base_ + at;
            // The same bytes in both, but not ending with a CR, whose break the next characters decide:
            // the line starts after the last LF among them.
            if (walker_.asciiIsItself() && u + 8 <= unitCount_ && eightAscii(p, stop) && p[7] != '\r' &&
                sameAscii(p, units_ + u)) {
                if (hasZeroByte(wordAt(p) ^ everyByte('\n')))
                    for (std::size_t k = 8; k-- > 0;)
                        if (p[k] == '\n') {
                            lineAt = at + k + 1;
                            lineU = u + k + 1;
                            break;
                        }
                at += 8;
                u += 8;
                continue;
            }
            const Character c = walker_.next(p, stop);
            if (isBreak(c)) {
                const std::size_t brk = editedBreak(units_, u, unitCount_);
                if (brk == 0) break;
                at += breakBytes(walker_, c, p, stop);
                u += brk;
                lineAt = at;
                lineU = u;
                continue;
            }
            if (u + c.units > unitCount_ || !sameUnits(c, units_ + u)) break;
            if (c.units > 0 && isBreakUnit(units_[u])) break;
            at += c.bytes;
            u += c.units;
        }
        if (at == end_ && u == unitCount_) return true;
        at = lineAt;
        u = lineU;
        return false;
    }

    std::size_t originalLineEnd(std::size_t i) const { return i + 1 < a_.size() ? a_[i + 1].begin : end_; }
    std::size_t editedLineEnd(std::size_t j) const {
        return j + 1 < b_.size() ? b_[j + 1].begin : unitCount_;
    }

    // Where the characters of edited line j end, before its line break.
    std::size_t editedContentEnd(std::size_t j) const {
        std::size_t end = editedLineEnd(j);
        if (j + 1 < b_.size())
            end -= end - b_[j].begin >= 2 && units_[end - 1] == L'\n' && units_[end - 2] == L'\r' ? 2 : 1;
        return end;
    }

    // Whether original line i holds exactly the characters of edited line j; if so, where its characters
    // end, and whether the last of them keeps its meaning whatever follows.
    bool sameLine(std::size_t i, std::size_t j, std::size_t& contentEnd, bool& clean) const {
        const std::size_t lineEnd = originalLineEnd(i);
        const Byte* stop = base_ + lineEnd;
        std::size_t at = a_[i].begin, u = b_[j].begin;
        const std::size_t uEnd = editedContentEnd(j);
        clean = true;
        while (at < lineEnd) {
            const Byte* p = base_ + at;
            if (walker_.asciiIsItself() && u + 8 <= uEnd && eightPlain(p, stop) && sameAscii(p, units_ + u)) {
                at += 8;
                u += 8;
                clean = true;
                continue;
            }
            const Character c = walker_.next(p, stop);
            if (isBreak(c)) break;
            if (u + c.units > uEnd || !sameUnits(c, units_ + u)) return false;
            at += c.bytes;
            u += c.units;
            clean = c.clean;
        }
        contentEnd = at;
        return u == uEnd;
    }

    // Whether the original's bytes before `at` (a line start) end with a CR alone: an LF written next
    // would join it into one CR LF.
    bool endsWithLoneCr(std::size_t at) const {
        const std::size_t unit = isUtf16(encoding_) ? 2 : 1;
        if (at < begin_ + unit) return false;
        const Byte* p = base_ + at - unit;
        const unsigned last = unit == 1              ? p[0]
                              : bigEndian(encoding_) ? (p[0] << 8 | p[1])
                                                     : (p[1] << 8 | p[0]);
        return last == '\r';
    }

    bool keepLine(std::size_t i, std::size_t j, std::size_t& freshFrom) {
        std::size_t contentEnd;
        bool clean;
        if (!sameLine(i, j, contentEnd, clean)) return false;
        const bool originalBreak = i + 1 < a_.size(), editedBreak = j + 1 < b_.size();
        const std::size_t begin = a_[i].begin, lineEnd = originalLineEnd(i);
        // A line that gains a line break keeps its bytes only when nothing could join its last character.
        if (!originalBreak && editedBreak && !clean) return false;
        encodeLines(freshFrom, j);
        freshFrom = SIZE_MAX;
        const bool startsWithLf = contentEnd == begin && originalBreak && editedBreak &&
                                  !endsWithLoneCr(lineEnd) &&
                                  lineEnd - contentEnd == (isUtf16(encoding_) ? 2u : 1u);
        if (startsWithLf && loneCr_ != LoneCr::None) {
            // Its LF would join the CR alone before it into one break: a new CR gets an LF of its own, and
            // after a kept one the empty line is written again.
            if (loneCr_ == LoneCr::Kept) return false;
            pieces_.encode(L"\n");
        }
        const std::size_t keptEnd = originalBreak && editedBreak ? lineEnd : contentEnd;
        pieces_.keep(begin, keptEnd);
        if (keptEnd > begin)
            loneCr_ = keptEnd == lineEnd && endsWithLoneCr(lineEnd) ? LoneCr::Kept : LoneCr::None;
        if (!originalBreak && editedBreak) writeBreak();
        lastLineKept_ = !originalBreak && !editedBreak;
        return true;
    }

    // A break in the file's style; after a CR alone, an LF would join it, so the break is CR LF then.
    void writeBreak() {
        const std::wstring_view style = lineBreak();
        pieces_.encode(loneCr_ != LoneCr::None && style == L"\n" ? L"\r\n" : style);
        loneCr_ = style == L"\r" ? LoneCr::Fresh : LoneCr::None;
    }

    // Edited lines [from, to), each break in the file's own style.
    void encodeLines(std::size_t from, std::size_t to) {
        if (from >= to) return;
        const std::wstring_view style = lineBreak();
        if (loneCr_ != LoneCr::None && style == L"\n" && from + 1 < b_.size() &&
            editedContentEnd(from) == b_[from].begin) {
            // An empty line after a CR alone: its LF would join that CR.
            pieces_.encode(L"\r\n");
            loneCr_ = LoneCr::None;
            ++from;
            if (from >= to) return;
        }
        const std::size_t begin = b_[from].begin, end = editedLineEnd(to - 1);
        bool asIs = true;
        for (std::size_t j = from; j + 1 < b_.size() && j < to && asIs; ++j)
            asIs = std::wstring_view(units_ + editedContentEnd(j), editedLineEnd(j) - editedContentEnd(j)) ==
                   style;
        if (asIs) {
            pieces_.encode(std::wstring_view(units_ + begin, end - begin));
        } else {
            std::wstring text;
            text.reserve(end - begin + (to - from));
            for (std::size_t j = from; j < to; ++j) {
                const std::size_t contentEnd = editedContentEnd(j);
                text.append(units_ + b_[j].begin, contentEnd - b_[j].begin);
                if (j + 1 < b_.size()) text.append(style);
            }
            pieces_.encode(text);
        }
        if (end > begin) loneCr_ = to < b_.size() && style == L"\r" ? LoneCr::Fresh : LoneCr::None;
    }

    std::wstring_view lineBreak() {
        if (style_.empty()) style_ = mostCommonLineBreak(original_, size_, encoding_);
        return style_;
    }

    const Walker& walker_;
    const wchar_t* units_;
    std::size_t unitCount_;
    const char* original_;
    std::size_t size_;
    const Byte* base_;
    std::size_t begin_, end_;
    TextEncoding encoding_;
    EditedBytes result_;
    Pieces pieces_;
    std::vector<LineMark> a_, b_;
    std::wstring_view style_;
    // Whether the bytes written so far end with a CR alone, kept or new.
    enum class LoneCr { None, Kept, Fresh } loneCr_ = LoneCr::None;
    // The text's last line kept its bytes, and is still its last.
    bool lastLineKept_ = false;
};

template <class Walker>
EditedBytes splice(const Walker& walker, std::wstring_view edited, const char* original, std::size_t size,
                   std::size_t begin, std::size_t end, TextEncoding encoding) {
    return LineSplice<Walker>(walker, edited, original, size, begin, end, encoding).run();
}

// UTF-16 without a mark, by the zero bytes of its first units: 0 for none, 1 for LE, 2 for BE.
int unmarkedUtf16(const Byte* bytes, std::size_t size) {
    std::size_t units = 0, zeroFirst = 0, zeroSecond = 0;
    for (std::size_t at = 0; at + 1 < size && units < 256; at += 2, ++units) {
        if (bytes[at] == 0 && bytes[at + 1] == 0) break;
        zeroFirst += bytes[at] == 0;
        zeroSecond += bytes[at + 1] == 0;
    }
    auto marks = [&](std::size_t zero, std::size_t other) {
        return zero >= 2 && 2 * zero >= units && 4 * other < zero;
    };
    return marks(zeroSecond, zeroFirst) ? 1 : marks(zeroFirst, zeroSecond) ? 2 : 0;
}

} // namespace

TextEncoding detectEncoding(const char* data, std::size_t size) {
    const Byte* bytes = bytesOf(data);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TextEncoding::Utf16Le;
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TextEncoding::Utf16Be;
    if (size >= 3 && startsWithByteOrderMark(data, size, TextEncoding::Utf8Bom)) return TextEncoding::Utf8Bom;
    switch (unmarkedUtf16(bytes, size)) {
    case 1:
        return TextEncoding::Utf16LeNoBom;
    case 2:
        return TextEncoding::Utf16BeNoBom;
    }

    std::size_t twoByte = 0;
    bool longer = false;
    const Byte* p = bytes;
    const Byte* end = bytes + size;
    while (p < end) {
        // Eight plain ASCII bytes at a time: no high bit and no zero byte among them.
        if (end - p >= 8) {
            const std::uint64_t word = wordAt(p);
            if (((word | ((word - everyByte(1)) & ~word)) & everyByte(0x80)) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p == 0) break; // the text ends here
        const Character c = nextUtf8(p, end);
        if (!c.clean) return TextEncoding::Ansi;
        twoByte += c.bytes == 2;
        longer = longer || c.bytes > 2;
        p += c.bytes;
    }
    return longer || twoByte >= 2 ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

bool isRefusedEncoding(const char* data, std::size_t size) {
    return size >= 4 &&
           (std::memcmp(data, "\xFF\xFE\0\0", 4) == 0 || std::memcmp(data, "\0\0\xFE\xFF", 4) == 0);
}

std::size_t byteOrderMarkSize(TextEncoding encoding) {
    return byteOrderMark(encoding).size();
}

bool isUtf16(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be ||
           encoding == TextEncoding::Utf16LeNoBom || encoding == TextEncoding::Utf16BeNoBom;
}

std::size_t textByteCount(const char* data, std::size_t size, TextEncoding encoding) {
    if (!isUtf16(encoding)) return firstZeroByte(data, size);
    for (std::size_t at = byteOrderMarkSize(encoding); at + 1 < size; at += 2)
        if (data[at] == 0 && data[at + 1] == 0) return at;
    return size;
}

namespace {

// Calls `use` with the walker of `encoding`.
template <class Use> auto withWalker(TextEncoding encoding, Use&& use) {
    switch (encoding) {
    case TextEncoding::Ansi:
        return ansiIsUtf8() ? use(Utf8Walker()) : use(ansiCharacters());
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16LeNoBom:
        return use(Utf16Walker<false>());
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16BeNoBom:
        return use(Utf16Walker<true>());
    }
    return use(Utf8Walker());
}

// Whole lines from p into `out`, cut as TextSlices::sliceEnd cuts the decoded text; where the next start.
template <class Walker>
const Byte* decodeLinesWith(const Walker& walker, const Byte* p, const Byte* end, std::size_t budget,
                            std::wstring& out) {
    out.clear();
    const Byte* lineEnd = nullptr; // after the last line break within the budget
    std::size_t lineUnits = 0;
    for (;;) {
        if (out.size() > budget && lineEnd) {
            out.resize(lineUnits);
            return lineEnd;
        }
        if (p >= end) return p;
        if (walker.asciiIsItself() && eightPlain(p, end)) {
            out.append(p, p + 8);
            p += 8;
            continue;
        }
        const Character c = walker.next(p, end);
        if (isBreak(c)) {
            out.append(L"\r\n", 2);
            p += breakBytes(walker, c, p, end);
            if (out.size() <= budget) {
                lineEnd = p;
                lineUnits = out.size();
            } else if (!lineEnd) {
                return p; // the first line runs past the budget: its own break ends the slice
            }
            continue;
        }
        out.append(c.unit, c.units);
        p += c.bytes;
    }
}

} // namespace

std::wstring decodeText(const char* data, std::size_t size, TextEncoding encoding) {
    const std::size_t end = textByteCount(data, size, encoding);
    const Byte* p = bytesOf(data) + std::min(byteOrderMarkSize(encoding), end);
    return withWalker(encoding,
                      [&](const auto& walker) { return decodeWith(walker, p, bytesOf(data) + end); });
}

std::size_t decodedSize(const char* data, std::size_t size, TextEncoding encoding) {
    const std::size_t end = textByteCount(data, size, encoding);
    const Byte* p = bytesOf(data) + std::min(byteOrderMarkSize(encoding), end);
    return withWalker(encoding,
                      [&](const auto& walker) { return countUnits(walker, p, bytesOf(data) + end); });
}

std::size_t decodeLines(const char* data, std::size_t size, TextEncoding encoding, std::size_t at,
                        std::size_t budget, std::wstring& out) {
    const std::size_t end = textByteCount(data, size, encoding);
    at = std::clamp(at, std::min(byteOrderMarkSize(encoding), end), end);
    budget = std::max<std::size_t>(budget, 1);
    out.reserve(budget + 2);
    return withWalker(encoding, [&](const auto& walker) {
        return static_cast<std::size_t>(
            decodeLinesWith(walker, bytesOf(data) + at, bytesOf(data) + end, budget, out) - bytesOf(data));
    });
}

EncodedText encodeText(std::wstring_view text, TextEncoding encoding) {
    EncodedText result;
    const std::string_view mark = byteOrderMark(encoding);
    result.bytes.assign(mark.begin(), mark.end());
    result.everyCharacterHeld = appendEncoded(result.bytes, text, encoding);
    return result;
}

std::wstring_view mostCommonLineBreak(const char* data, std::size_t size, TextEncoding encoding) {
    const std::size_t end = textByteCount(data, size, encoding);
    std::size_t crLf = 0, lf = 0, cr = 0;
    if (end == 0) return L"\r\n";
    if (isUtf16(encoding)) {
        const bool big = bigEndian(encoding);
        unsigned previous = 0;
        for (std::size_t at = byteOrderMarkSize(encoding); at + 1 < end; at += 2) {
            const unsigned unit = big ? (bytesOf(data)[at] << 8 | bytesOf(data)[at + 1])
                                      : (bytesOf(data)[at + 1] << 8 | bytesOf(data)[at]);
            if (unit == '\n') (previous == '\r' ? crLf : lf) += 1;
            if (previous == '\r' && unit != '\n') ++cr;
            previous = unit;
        }
        cr += previous == '\r';
    } else {
        const Byte* p = bytesOf(data);
        const Byte* stop = p + end;
        unsigned previous = 0;
        while (p < stop) {
            if (stop - p >= 8 && previous != '\r') {
                const std::uint64_t word = wordAt(p);
                if (!hasZeroByte(word ^ everyByte('\n')) && !hasZeroByte(word ^ everyByte('\r'))) {
                    p += 8;
                    continue;
                }
            }
            const unsigned byte = *p++;
            if (byte == '\n') (previous == '\r' ? crLf : lf) += 1;
            if (previous == '\r' && byte != '\n') ++cr;
            previous = byte;
        }
        cr += previous == '\r';
    }
    if (lf > crLf && lf >= cr) return L"\n";
    if (cr > crLf && cr > lf) return L"\r";
    return L"\r\n";
}

std::size_t EditedBytes::size() const {
    std::size_t total = 0;
    for (const Piece& piece : pieces)
        total += piece.size;
    return total;
}

EditedBytes spliceEdited(std::wstring_view edited, const char* original, std::size_t originalSize,
                         TextEncoding encoding) {
    if (!startsWithByteOrderMark(original, originalSize, encoding)) {
        // Not the original of this encoding (or none at all): nothing can be kept.
        EditedBytes result;
        EncodedText whole = encodeText(edited, encoding);
        result.fresh = std::move(whole.bytes);
        result.everyCharacterHeld = whole.everyCharacterHeld;
        if (!result.fresh.empty()) result.pieces.push_back({false, 0, result.fresh.size()});
        return result;
    }
    const std::size_t begin = byteOrderMarkSize(encoding);
    const std::size_t end = textByteCount(original, originalSize, encoding);
    switch (encoding) {
    case TextEncoding::Ansi:
        if (ansiIsUtf8()) return splice(Utf8Walker(), edited, original, originalSize, begin, end, encoding);
        return splice(ansiCharacters(), edited, original, originalSize, begin, end, encoding);
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        return splice(Utf8Walker(), edited, original, originalSize, begin, end, encoding);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16LeNoBom:
        return splice(Utf16Walker<false>(), edited, original, originalSize, begin, end, encoding);
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16BeNoBom:
        return splice(Utf16Walker<true>(), edited, original, originalSize, begin, end, encoding);
    }
    return EditedBytes();
}
