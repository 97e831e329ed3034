#include "core/TextEncoding.h"
#include "tests/support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// A literal with its zero bytes.
template <std::size_t N> std::string raw(const char (&s)[N]) {
    return std::string(s, N - 1);
}
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

TextEncoding detect(const std::string& s) {
    return detectEncoding(s.data(), s.size());
}
std::wstring decode(const std::string& s, TextEncoding e) {
    return decodeText(s.data(), s.size(), e);
}
EncodedText edited(const std::wstring& text, const std::string& original, TextEncoding e) {
    return encodeEdited(text, original.data(), original.size(), e);
}

const char* nameOf(TextEncoding e) {
    switch (e) {
    case TextEncoding::Ansi:
        return "Ansi";
    case TextEncoding::Utf8:
        return "Utf8";
    case TextEncoding::Utf8Bom:
        return "Utf8Bom";
    case TextEncoding::Utf16Le:
        return "Utf16Le";
    case TextEncoding::Utf16Be:
        return "Utf16Be";
    }
    return "?";
}

TEST(DetectEncoding, FollowsTheByteOrderMarkThenStrictUtf8WithAMultiByteSequenceElseAnsi) {
    const std::string ascii13 = "0123456789abc"; // the multi-byte sequence lands off an 8-byte boundary
    const struct {
        const char* name;
        std::string data;
        TextEncoding expected;
    } cases[] = {
        {"empty", "", TextEncoding::Ansi},
        {"plain ASCII", "127.0.0.1 localhost\r\n::1 localhost\r\n", TextEncoding::Ansi},
        // Real GBK hosts comments: never UTF-8.
        {"GBK 本地主机 广告屏蔽", "# 本地主机 广告屏蔽\r\n127.0.0.1 localhost\r\n", TextEncoding::Ansi},
        {"GBK notice", "# 以下为广告屏蔽列表，请勿删除\r\n", TextEncoding::Ansi},
        {"GBK after an entry", "127.0.0.1 ad.example.com # 谷歌加速 更新于2014年\r\n", TextEncoding::Ansi},
        {"GBK 中文", "中文", TextEncoding::Ansi},
        {"GBK 屏", "屏", TextEncoding::Ansi},
        {"GBK 录入", "录入", TextEncoding::Ansi},
        // Valid in both: the rule takes UTF-8.
        {"GBK 录 = UTF-8 U+00BC", "录", TextEncoding::Utf8},
        {"GBK 锟斤拷 = UTF-8 two U+FFFD", "锟斤拷", TextEncoding::Utf8},
        {"UTF-8 é = GBK 茅", utf8(u8"café"), TextEncoding::Utf8},
        {"UTF-8 Chinese", utf8(u8"# 本地主机 广告屏蔽\r\n127.0.0.1 localhost\r\n"), TextEncoding::Utf8},
        {"UTF-8 Japanese", utf8(u8"# 日本語のコメント\r\n"), TextEncoding::Utf8},
        {"UTF-8 Korean", utf8(u8"# 한국어 주석\r\n"), TextEncoding::Utf8},
        {"UTF-8 emoji", utf8(u8"# 🚫 ads\r\n"), TextEncoding::Utf8},
        {"UTF-8 after ASCII words", ascii13 + utf8(u8"中"), TextEncoding::Utf8},
        // Only the bytes before the first zero byte count.
        {"UTF-8 then a zero then GBK", utf8(u8"中") + std::string(1, '\0') + "屏", TextEncoding::Utf8},
        {"ASCII then a zero then UTF-8", ascii13 + std::string(1, '\0') + utf8(u8"中"), TextEncoding::Ansi},
        {"UTF-8 cut short at the end", utf8(u8"中文").substr(0, 5), TextEncoding::Ansi},
        {"UTF-8 cut short before a zero", utf8(u8"中文").substr(0, 5) + std::string(1, '\0'),
         TextEncoding::Ansi},
        {"overlong two bytes", "a\xC0\xAF", TextEncoding::Ansi},
        {"overlong three bytes", "a\xE0\x80\xAF", TextEncoding::Ansi},
        {"overlong four bytes", "a\xF0\x8F\xBF\xBF", TextEncoding::Ansi},
        {"surrogate", "a\xED\xA0\x80", TextEncoding::Ansi},
        {"above U+10FFFF", "a\xF4\x90\x80\x80", TextEncoding::Ansi},
        {"F5 lead", "a\xF5\x80\x80\x80", TextEncoding::Ansi},
        {"lone continuation after ASCII words", ascii13 + "\x80", TextEncoding::Ansi},
        {"highest code point", "a\xF4\x8F\xBF\xBF", TextEncoding::Utf8},
        {"UTF-8 mark only", utf8Mark, TextEncoding::Utf8Bom},
        {"UTF-8 mark and GBK", utf8Mark + "屏", TextEncoding::Utf8Bom},
        {"part of the UTF-8 mark", "\xEF\xBB", TextEncoding::Ansi},
        {"UTF-16 LE mark only", littleMark, TextEncoding::Utf16Le},
        {"UTF-16 BE mark only", bigMark, TextEncoding::Utf16Be},
        {"UTF-16 LE", littleMark + utf16(u"# 中文\r\n", false), TextEncoding::Utf16Le},
        {"UTF-16 BE", bigMark + utf16(u"# 中文\r\n", true), TextEncoding::Utf16Be},
        {"UTF-16 without a mark", utf16(u"# 中文", false), TextEncoding::Ansi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(detect(c.data)), nameOf(c.expected)) << c.name;
}

TEST(DecodeText, DropsTheMarkAndEndsWhereTheEditorsTextEnds) {
    const struct {
        const char* name;
        std::string data;
        TextEncoding encoding;
        std::wstring expected;
    } cases[] = {
        {"GBK in the ANSI code page", "# 本地主机\r\n", TextEncoding::Ansi, L"# 本地主机\r\n"},
        {"ANSI up to a zero byte", std::string("ab\0cd", 5), TextEncoding::Ansi, L"ab"},
        {"UTF-8", utf8(u8"中文 日本語 한국어 😀"), TextEncoding::Utf8, L"中文 日本語 한국어 😀"},
        {"UTF-8 up to a zero byte", utf8(u8"中") + std::string(1, '\0') + utf8(u8"文"), TextEncoding::Utf8,
         L"中"},
        {"UTF-8 mark", utf8Mark + "a", TextEncoding::Utf8Bom, L"a"},
        {"UTF-8 mark only", utf8Mark, TextEncoding::Utf8Bom, L""},
        {"invalid bytes after a UTF-8 mark", utf8Mark + "a\xFF\xC0\xAF\x62", TextEncoding::Utf8Bom,
         L"a\uFFFD\uFFFD\uFFFDb"},
        {"cut-short sequence after a UTF-8 mark", utf8Mark + "a\xE4\xB8", TextEncoding::Utf8Bom,
         L"a\uFFFD\uFFFD"},
        {"UTF-16 LE", littleMark + raw("\x2D\x4E\x87\x65\x3D\xD8\x00\xDE"), TextEncoding::Utf16Le, L"中文😀"},
        {"UTF-16 BE", bigMark + raw("\x4E\x2D\x65\x87\xD8\x3D\xDE\x00"), TextEncoding::Utf16Be, L"中文😀"},
        {"UTF-16 odd last byte", littleMark + std::string("a\0b", 3), TextEncoding::Utf16Le, L"a\xFFFD"},
        {"UTF-16 up to a zero unit", littleMark + std::string("a\0\0\0b\0", 6), TextEncoding::Utf16Le, L"a"},
        {"UTF-16 zero byte in a unit", bigMark + std::string("\0a\x4E\0", 4), TextEncoding::Utf16Be, L"a一"},
        {"UTF-16 lone surrogate",
         littleMark + raw("\x00\xD8"
                          "a\0"),
         TextEncoding::Utf16Le, std::wstring{wchar_t(0xD800), L'a'}},
        {"UTF-16 LE mark only", littleMark, TextEncoding::Utf16Le, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.data, c.encoding), c.expected) << c.name;
}

TEST(EncodeText, WritesTheMarkAndTellsACharacterThatCannotBeHeld) {
    const struct {
        const char* name;
        std::wstring text;
        TextEncoding encoding;
        std::string expected;
        bool held;
    } cases[] = {
        {"GBK", L"# 本地主机\r\n", TextEncoding::Ansi, "# 本地主机\r\n", true},
        {"empty ANSI", L"", TextEncoding::Ansi, "", true},
        {"Korean in GBK", L"a한", TextEncoding::Ansi, "a?", false},
        {"no look-alike for A grave", L"À", TextEncoding::Ansi, "?", false},
        {"UTF-8", L"中文😀", TextEncoding::Utf8, utf8(u8"中文😀"), true},
        {"UTF-8 with mark", L"中文😀", TextEncoding::Utf8Bom, utf8Mark + utf8(u8"中文😀"), true},
        {"UTF-8 mark only", L"", TextEncoding::Utf8Bom, utf8Mark, true},
        {"lone surrogate in UTF-8", std::wstring{L'a', wchar_t(0xDC00)}, TextEncoding::Utf8, "a\xEF\xBF\xBD",
         false},
        {"UTF-16 LE", L"中文😀", TextEncoding::Utf16Le, littleMark + raw("\x2D\x4E\x87\x65\x3D\xD8\x00\xDE"),
         true},
        {"UTF-16 BE", L"中文😀", TextEncoding::Utf16Be, bigMark + raw("\x4E\x2D\x65\x87\xD8\x3D\xDE\x00"),
         true},
        {"lone surrogate in UTF-16", std::wstring{wchar_t(0xD800)}, TextEncoding::Utf16Le,
         littleMark + raw("\x00\xD8"), true},
    };
    for (const auto& c : cases) {
        const EncodedText encoded = encodeText(c.text, c.encoding);
        EXPECT_EQ(str(encoded.bytes), c.expected) << c.name;
        EXPECT_EQ(encoded.everyCharacterHeld, c.held) << c.name;
    }
}

// One hosts text in each encoding, line by line, with bytes valid in no encoding in its first and last
// lines, and the bytes of a replacement for its second line.
struct Sample {
    TextEncoding encoding;
    std::string mark;
    std::vector<std::string> lines;
    std::string replacement;
};

std::vector<Sample> samples() {
    auto le = [](std::u16string_view s) { return utf16(s, false); };
    auto be = [](std::u16string_view s) { return utf16(s, true); };
    return {
        {TextEncoding::Ansi,
         "",
         {"# 本地主机 \xFF\x81\x7F\r\n", "127.0.0.1 localhost\r\n", "# 广告屏蔽\r\n",
          "0.0.0.0 a.example \x80\xFF"},
         "0.0.0.0 ads.example # 改\r\n"},
        {TextEncoding::Utf8,
         "",
         {utf8(u8"# 本地主机 日本語\r\n"), "127.0.0.1 localhost\r\n", utf8(u8"# 한국어\r\n"), utf8(u8"# 😀")},
         utf8(u8"0.0.0.0 ads.example # 改\r\n")},
        {TextEncoding::Utf8Bom,
         utf8Mark,
         {"# \xC0\xAF\xFF bad\r\n", "127.0.0.1 localhost\r\n", utf8(u8"# 한국어\r\n"), "# cut \xE4\xB8"},
         utf8(u8"0.0.0.0 ads.example # 改\r\n")},
        {TextEncoding::Utf16Le,
         littleMark,
         {le(u"# 本地主机 \xDC00\r\n"), le(u"127.0.0.1 localhost\r\n"), le(u"# 😀\r\n"),
          le(u"# odd") + "\x7F"},
         le(u"0.0.0.0 ads.example # 改\r\n")},
        {TextEncoding::Utf16Be,
         bigMark,
         {be(u"# 本地主机 \xD800\r\n"), be(u"127.0.0.1 localhost\r\n"), be(u"# 😀\r\n"),
          be(u"# odd") + "\x7F"},
         be(u"0.0.0.0 ads.example # 改\r\n")},
    };
}

std::string joined(const Sample& s, int replacedLine = -1) {
    std::string out = s.mark;
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        out += int(i) == replacedLine ? s.replacement : s.lines[i];
    return out;
}

TEST(EncodeEdited, KeepsEveryUntouchedCharactersBytesInEachEncoding) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(nameOf(s.encoding));
        const std::string original = joined(s);
        const std::wstring text = decode(original, s.encoding);

        const EncodedText unedited = edited(text, original, s.encoding);
        EXPECT_EQ(str(unedited.bytes), original);
        EXPECT_TRUE(unedited.everyCharacterHeld);

        // The second line replaced: only its bytes change, the invalid ones elsewhere stay.
        const std::size_t lineStart = text.find(L"\r\n") + 2, lineEnd = text.find(L"\r\n", lineStart) + 2;
        const std::wstring changed =
            text.substr(0, lineStart) + L"0.0.0.0 ads.example # 改\r\n" + text.substr(lineEnd);
        const EncodedText result = edited(changed, original, s.encoding);
        EXPECT_EQ(str(result.bytes), joined(s, 1));
        EXPECT_TRUE(result.everyCharacterHeld);
        EXPECT_EQ(decode(str(result.bytes), s.encoding), changed);
    }
}

TEST(EncodeEdited, RepeatedLinesAddedOrRemovedKeepTheirCount) {
    // The common prefix and suffix overlap here; each must stop where the other begins.
    const std::u16string line = u"127.0.0.1 localhost.ab\r\n"; // three runs of eight bytes
    const struct {
        TextEncoding encoding;
        std::string mark;
        bool utf16BigEndian;
    } kinds[] = {{TextEncoding::Ansi, "", false},
                 {TextEncoding::Utf8Bom, utf8Mark, false},
                 {TextEncoding::Utf16Le, littleMark, false},
                 {TextEncoding::Utf16Be, bigMark, true}};
    for (const auto& kind : kinds) {
        auto lines = [&](int count) {
            std::u16string text;
            for (int i = 0; i < count; ++i)
                text += line;
            return text;
        };
        auto inFile = [&](int count) {
            const std::u16string text = lines(count);
            if (kind.encoding == TextEncoding::Utf16Le || kind.encoding == TextEncoding::Utf16Be)
                return kind.mark + utf16(text, kind.utf16BigEndian);
            return kind.mark + std::string(text.begin(), text.end());
        };
        auto shown = [&](int count) {
            const std::u16string text = lines(count);
            return std::wstring(text.begin(), text.end());
        };
        for (int count : {0, 2, 4, 6})
            EXPECT_EQ(str(edited(shown(count), inFile(3), kind.encoding).bytes), inFile(count))
                << nameOf(kind.encoding) << " " << count;
    }
}

TEST(EncodeEdited, AnsiAndUtf8TextsEndAtTheirFirstZeroByte) {
    const std::string original("127.0.0.1 a\r\n\0junk", 19);
    EXPECT_EQ(str(edited(L"127.0.0.1 a\r\n", original, TextEncoding::Ansi).bytes), "127.0.0.1 a\r\n");
    EXPECT_EQ(str(edited(L"127.0.0.1 b\r\n", original, TextEncoding::Utf8).bytes), "127.0.0.1 b\r\n");
}

TEST(EncodeEdited, NewBytesNeverJoinAnIncompleteCharacterIntoAnother) {
    const struct {
        const char* name;
        std::string original;
        TextEncoding encoding;
        std::wstring text;
        std::string expected;
    } cases[] = {
        // Deleting the x would put E4 B8 AD together: 中.
        {"UTF-8 cut sequence before a deletion", utf8Mark + "\xE4\xB8x\xAD", TextEncoding::Utf8Bom,
         L"\xFFFD\xFFFD\xFFFD", utf8Mark + "\xEF\xBF\xBD\xEF\xBF\xBD\xAD"},
        // Keeping the odd byte in place would shift every later unit.
        {"UTF-16 odd byte before an append", littleMark + std::string("a\0\x7F", 3), TextEncoding::Utf16Le,
         L"a\uFFFDb", littleMark + raw("a\0\xFD\xFF\x62\0")},
        {"UTF-16 odd byte after an edit", littleMark + std::string("a\0\x7F", 3), TextEncoding::Utf16Le,
         L"b\xFFFD", littleMark + std::string("b\0\x7F", 3)},
    };
    for (const auto& c : cases) {
        const EncodedText result = edited(c.text, c.original, c.encoding);
        EXPECT_EQ(str(result.bytes), c.expected) << c.name;
        EXPECT_EQ(decode(str(result.bytes), c.encoding), c.text) << c.name;
    }
}

TEST(EncodeEdited, SavedBytesShowWhatWasEditedAndKeepTheRestOfRandomBytes) {
    // Random bytes stand for damaged files: GBK with invalid pairs and stray bytes, broken UTF-8 after a
    // mark, UTF-16 with lone surrogates and an odd last byte. Whatever the edit, reading the saved bytes
    // back must show the edited text.
    std::mt19937 random(15);
    const struct {
        TextEncoding encoding;
        std::string mark;
        // Bytes of the original that a one-character edit may rewrite; 0 for no bound (invalid UTF-8
        // next to an edit is rewritten as U+FFFD).
        std::size_t widestChange;
    } kinds[] = {{TextEncoding::Ansi, "", 2},
                 {TextEncoding::Utf8Bom, utf8Mark, 0},
                 {TextEncoding::Utf16Le, littleMark, 2},
                 {TextEncoding::Utf16Be, bigMark, 2}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(nameOf(kind.encoding));
        for (int round = 0; round < 40; ++round) {
            std::string original = kind.mark;
            const int length = 4 + int(random() % 60);
            for (int i = 0; i < length; ++i) {
                char byte = static_cast<char>(random() % 3 ? 0x80 + random() % 128 : 1 + random() % 127);
                original += byte == '\0' ? 'z' : byte;
            }
            const std::wstring text = decode(original, kind.encoding);
            ASSERT_FALSE(text.empty());
            const std::size_t at = random() % text.size();
            for (const std::wstring& change :
                 {text.substr(0, at) + L"X" + text.substr(at + 1),
                  text.substr(0, at) + L"X" + text.substr(at), text.substr(0, at) + text.substr(at + 1)}) {
                const EncodedText result = edited(change, original, kind.encoding);
                const std::string saved = str(result.bytes);
                EXPECT_EQ(decode(saved, kind.encoding), change) << round;
                if (kind.widestChange == 0) continue;
                const std::size_t head =
                    std::mismatch(saved.begin(), saved.end(), original.begin(), original.end()).first -
                    saved.begin();
                const std::size_t tail =
                    std::mismatch(saved.rbegin(), saved.rend(), original.rbegin(), original.rend()).first -
                    saved.rbegin();
                EXPECT_GE(head + tail + kind.widestChange, original.size()) << round;
            }
        }
    }
}

TEST(SpliceEdited, KeepsTheOriginalAroundTheEditAsPiecesOfIt) {
    std::string original;
    std::size_t lineStart = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i == 500) lineStart = original.size();
        original += "127.0.0.1 host" + std::to_string(i) + ".example # 广告屏蔽\r\n";
    }
    std::wstring text = decode(original, TextEncoding::Ansi);
    const std::size_t at = text.find(L"host500.");
    text.replace(at, 7, L"主机");
    const EditedBytes pieces = spliceEdited(text, original.data(), original.size(), TextEncoding::Ansi);
    EXPECT_EQ(pieces.headEnd, lineStart + 10);
    EXPECT_EQ(str(pieces.middle), "主机");
    EXPECT_EQ(pieces.tailBegin, lineStart + 17);
    EXPECT_EQ(pieces.tailEnd, original.size());
    EXPECT_EQ(pieces.size(), original.size() - 3);
    EXPECT_TRUE(pieces.everyCharacterHeld);

    // Nothing to keep from an original without the encoding's mark: the whole text is encoded.
    const EditedBytes fresh = spliceEdited(L"中", nullptr, 0, TextEncoding::Utf8Bom);
    EXPECT_EQ(fresh.headEnd + fresh.tailEnd, 0u);
    EXPECT_EQ(str(fresh.middle), utf8Mark + utf8(u8"中"));
}

TEST(EncodeEdited, ReportsACharacterTheAnsiCodePageCannotHold) {
    const std::string original = "# 本地主机\r\n127.0.0.1 localhost\r\n";
    std::wstring text = decode(original, TextEncoding::Ansi);
    for (const wchar_t* foreign : {L"한", L"😀", L"À"}) {
        const std::wstring changed = text.substr(0, 2) + foreign + text.substr(2);
        EXPECT_FALSE(edited(changed, original, TextEncoding::Ansi).everyCharacterHeld) << int(foreign[0]);
    }
}

} // namespace
