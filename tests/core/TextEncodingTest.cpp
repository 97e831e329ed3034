#include "core/TextEncoding.h"

#include "core/TextSource.h"
#include "tests/support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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
// The bytes a save of `text` writes, its pieces joined.
EncodedText edited(const std::wstring& text, const std::string& original, TextEncoding e) {
    const BytesToSave save{std::make_shared<const Bytes>(original.begin(), original.end()),
                           spliceEdited(text, original.data(), original.size(), e)};
    return {save.joined(), save.edited.everyCharacterHeld};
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
    case TextEncoding::Utf16LeNoBom:
        return "Utf16LeNoBom";
    case TextEncoding::Utf16BeNoBom:
        return "Utf16BeNoBom";
    }
    return "?";
}

TEST(DetectEncoding, FollowsTheByteOrderMarkThenZeroBytesThenStrictUtf8WithEnoughEvidenceElseAnsi) {
    const std::string ascii13 = "0123456789abc"; // the multi-byte sequence lands off an 8-byte boundary
    const std::string zero(1, '\0');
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
        // One two-byte sequence alone is too weak: GBK 录 is C2 BC, which UTF-8 reads as U+00BC.
        {"GBK # 录", "# 录", TextEncoding::Ansi},
        {"GBK 录 in a hosts line", "127.0.0.1 a.example # 录\r\n", TextEncoding::Ansi},
        {"UTF-8 é alone", utf8(u8"café"), TextEncoding::Ansi},
        // Enough evidence: two two-byte sequences, or one longer.
        {"UTF-8 two accents", utf8(u8"crème brûlée"), TextEncoding::Utf8},
        {"GBK 锟斤拷 = UTF-8 two U+FFFD", "锟斤拷", TextEncoding::Utf8},
        {"UTF-8 Chinese", utf8(u8"# 本地主机 广告屏蔽\r\n127.0.0.1 localhost\r\n"), TextEncoding::Utf8},
        {"UTF-8 one Chinese character", utf8(u8"# 中"), TextEncoding::Utf8},
        {"UTF-8 Japanese", utf8(u8"# 日本語のコメント\r\n"), TextEncoding::Utf8},
        {"UTF-8 Korean", utf8(u8"# 한국어 주석\r\n"), TextEncoding::Utf8},
        {"UTF-8 emoji", utf8(u8"# 🚫 ads\r\n"), TextEncoding::Utf8},
        {"UTF-8 after ASCII words", ascii13 + utf8(u8"中"), TextEncoding::Utf8},
        // Only the bytes before the first zero byte count.
        {"UTF-8 then a zero then GBK", utf8(u8"中") + zero + "屏", TextEncoding::Utf8},
        {"ASCII then a zero then UTF-8", ascii13 + zero + utf8(u8"中"), TextEncoding::Ansi},
        {"UTF-8 cut short at the end", utf8(u8"中文").substr(0, 5), TextEncoding::Ansi},
        {"UTF-8 cut short before a zero", utf8(u8"中文").substr(0, 5) + zero, TextEncoding::Ansi},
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
        // Without a mark: zero bytes on one side of the first units.
        {"UTF-16 LE without a mark", utf16(u"# 中文\r\n127.0.0.1 a\r\n", false), TextEncoding::Utf16LeNoBom},
        {"UTF-16 BE without a mark", utf16(u"# 中文\r\n127.0.0.1 a\r\n", true), TextEncoding::Utf16BeNoBom},
        {"UTF-16 LE without a mark, 一 has a zero low byte", utf16(u"# 统一 一 中文 ok\r\n", false),
         TextEncoding::Utf16LeNoBom},
        {"UTF-16 LE without a mark, odd last byte", utf16(u"# ab", false) + "x", TextEncoding::Utf16LeNoBom},
        {"one UTF-16 unit is too little", utf16(u"a", false), TextEncoding::Ansi},
        // GBK and UTF-8 hold no zero byte before their end; what follows one is not read as UTF-16.
        {"GBK then a zero", "# 中文\r\n127.0.0.1 a\r\n" + zero + "# tail", TextEncoding::Ansi},
        {"UTF-8 then zero padding", utf8(u8"# 中文\r\n") + std::string(64, '\0'), TextEncoding::Utf8},
        {"GBK then zero padding", "# 中文\r\n" + std::string(64, '\0'), TextEncoding::Ansi},
        {"ASCII then a zero every other byte", "127.0.0.1 a.example\r\n" + utf16(u"xy", false),
         TextEncoding::Ansi},
        {"GBK of 中 and zeros", "中" + zero + zero + "中", TextEncoding::Ansi},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOf(detect(c.data)), nameOf(c.expected)) << c.name;
}

TEST(RefusedEncoding, OnlyTheUtf32ByteOrderMarks) {
    const struct {
        std::string data;
        bool refused;
    } cases[] = {
        {raw("\xFF\xFE\0\0"), true},
        {raw("\xFF\xFE\0\0a\0\0\0"), true},
        {raw("\0\0\xFE\xFF\0\0\0a"), true},
        {raw("\xFF\xFE\0"), false},
        {raw("\xFF\xFE"
             "a\0"),
         false},
        {raw("\xFE\xFF\0a"), false},
        {"127.0.0.1 a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRefusedEncoding(c.data.data(), c.data.size()), c.refused)
            << testing::PrintToString(c.data);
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
        // Every line break shows as CR LF.
        {"LF alone", "a\nb\n", TextEncoding::Ansi, L"a\r\nb\r\n"},
        {"CR alone", "a\rb\r", TextEncoding::Ansi, L"a\r\nb\r\n"},
        {"mixed", "a\r\nb\nc\rd\r\r\n\n\re", TextEncoding::Ansi, L"a\r\nb\r\nc\r\nd\r\n\r\n\r\n\r\ne"},
        {"LF in a run of ASCII", "0123456789\nabcdefghij\n", TextEncoding::Utf8,
         L"0123456789\r\nabcdefghij\r\n"},
        {"GBK with LF", "# 中文\n127.0.0.1 a", TextEncoding::Ansi, L"# 中文\r\n127.0.0.1 a"},
        {"UTF-8 with CR", utf8(u8"# 中\r1\r"), TextEncoding::Utf8, L"# 中\r\n1\r\n"},
        {"UTF-16 LE with LF", littleMark + utf16(u"a\nb\r", false), TextEncoding::Utf16Le, L"a\r\nb\r\n"},
        {"UTF-16 BE without a mark", utf16(u"中\n文", true), TextEncoding::Utf16BeNoBom, L"中\r\n文"},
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
        {"UTF-16 LE without a mark", L"中a", TextEncoding::Utf16LeNoBom,
         raw("\x2D\x4E"
             "a\0"),
         true},
        {"UTF-16 BE without a mark", L"中a", TextEncoding::Utf16BeNoBom,
         raw("\x4E\x2D\0"
             "a"),
         true},
    };
    for (const auto& c : cases) {
        const EncodedText encoded = encodeText(c.text, c.encoding);
        EXPECT_EQ(str(encoded.bytes), c.expected) << c.name;
        EXPECT_EQ(encoded.everyCharacterHeld, c.held) << c.name;
    }
}

// One hosts text in each family, line by line, each line with its own line break (mostly LF, one CR LF
// and one CR), with bytes valid in no encoding in its first and last lines, and the bytes of a
// replacement for its second line.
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
         {"# 本地主机 \xFF\x81\x7F\n", "127.0.0.1 localhost\r\n", "# 广告屏蔽\n", "::1 localhost\r",
          "0.0.0.0 a.example \x80\xFF"},
         "0.0.0.0 ads.example # 改\n"},
        {TextEncoding::Utf8,
         "",
         {utf8(u8"# 本地主机 日本語\n"), "127.0.0.1 localhost\r\n", utf8(u8"# 한국어\n"), "::1 localhost\r",
          utf8(u8"# 😀")},
         utf8(u8"0.0.0.0 ads.example # 改\n")},
        {TextEncoding::Utf8Bom,
         utf8Mark,
         {"# \xC0\xAF\xFF bad\n", "127.0.0.1 localhost\r\n", utf8(u8"# 한국어\n"), "::1 localhost\r",
          "# cut \xE4\xB8"},
         utf8(u8"0.0.0.0 ads.example # 改\n")},
        {TextEncoding::Utf16Le,
         littleMark,
         {le(u"# 本地主机 \xDC00\n"), le(u"127.0.0.1 localhost\r\n"), le(u"# 😀\n"), le(u"::1 localhost\r"),
          le(u"# odd") + "\x7F"},
         le(u"0.0.0.0 ads.example # 改\n")},
        {TextEncoding::Utf16Be,
         bigMark,
         {be(u"# 本地主机 \xD800\n"), be(u"127.0.0.1 localhost\r\n"), be(u"# 😀\n"), be(u"::1 localhost\r"),
          be(u"# odd") + "\x7F"},
         be(u"0.0.0.0 ads.example # 改\n")},
    };
}

std::string joined(const Sample& s, int replacedLine = -1) {
    std::string out = s.mark;
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        out += int(i) == replacedLine ? s.replacement : s.lines[i];
    return out;
}

// The text with its line `index` (counted in CR LF lines) replaced.
std::wstring withLine(const std::wstring& text, std::size_t index, const std::wstring& line) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < index; ++i)
        begin = text.find(L"\r\n", begin) + 2;
    const std::size_t end = std::min(text.find(L"\r\n", begin), text.size());
    return text.substr(0, begin) + line + text.substr(end);
}

TEST(EncodeEdited, KeepsEveryUntouchedLinesBytesInEachFamily) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(nameOf(s.encoding));
        const std::string original = joined(s);
        const std::wstring text = decode(original, s.encoding);

        const EncodedText unedited = edited(text, original, s.encoding);
        EXPECT_EQ(str(unedited.bytes), original);
        EXPECT_TRUE(unedited.everyCharacterHeld);

        // The second line replaced: only its bytes change; its break is the file's most common, LF; the
        // invalid bytes and the other breaks elsewhere stay.
        const std::wstring changed = withLine(text, 1, L"0.0.0.0 ads.example # 改");
        const EncodedText result = edited(changed, original, s.encoding);
        EXPECT_EQ(str(result.bytes), joined(s, 1));
        EXPECT_TRUE(result.everyCharacterHeld);
        EXPECT_EQ(decode(str(result.bytes), s.encoding), changed);

        // The first and the last line edited, far apart: every line between keeps its bytes.
        const std::wstring far = withLine(withLine(text, 0, L"# 1"), 4, L"# 2");
        const std::string saved = str(edited(far, original, s.encoding).bytes);
        EXPECT_EQ(decode(saved, s.encoding), far);
        EXPECT_NE(saved.find(s.lines[1] + s.lines[2] + s.lines[3]), std::string::npos);
    }
}

TEST(EncodeEdited, RepeatedLinesAddedOrRemovedKeepTheirCount) {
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

// The Latin-1 comment of another tool in a GBK file: its bytes are no GBK text, and edits at both ends
// of the file leave them as they are, its CR LF included.
TEST(EncodeEdited, TwoFarEditsLeaveTheLineBetweenAlone) {
    const std::string comment = "# caf\xE9 \xFC\xFC r\xE9sum\xE9\r\n";
    const std::string original = "# 本地主机\r\n" + comment + "127.0.0.1 localhost\r\n";
    const std::wstring text = decode(original, TextEncoding::Ansi);
    const std::wstring changed = L"x" + text + L"y";
    const EncodedText result = edited(changed, original, TextEncoding::Ansi);
    EXPECT_EQ(str(result.bytes), "x# 本地主机\r\n" + comment + "127.0.0.1 localhost\r\ny");
    EXPECT_EQ(decode(str(result.bytes), TextEncoding::Ansi), changed);
}

// The editor holds CR LF; what a file gets is its own breaks for the lines left alone, and its most
// common break for the breaks typed or pasted.
TEST(EncodeEdited, LineBreaksStayAsTheFileHasThemAndNewOnesTakeItsStyle) {
    const struct {
        const char* name;
        std::string original;
        TextEncoding encoding;
        std::wstring text;
        std::string expected;
    } cases[] = {
        {"LF file, a line typed in the middle", "a\nb\n", TextEncoding::Ansi, L"a\r\nnew\r\nb\r\n",
         "a\nnew\nb\n"},
        {"LF file, a line typed at the end", "a\nb", TextEncoding::Ansi, L"a\r\nb\r\nnew", "a\nb\nnew"},
        {"LF file, a break typed at the end", "a\nb", TextEncoding::Ansi, L"a\r\nb\r\n", "a\nb\n"},
        {"LF file, the last break deleted", "a\nb\n", TextEncoding::Ansi, L"a\r\nb", "a\nb"},
        {"LF file, two lines joined", "a\nb\nc\n", TextEncoding::Ansi, L"a\r\nbc\r\n", "a\nbc\n"},
        {"CR file", "a\rb\r", TextEncoding::Utf8, L"a\r\nnew\r\nb\r\n", "a\rnew\rb\r"},
        {"CR LF file", "a\r\nb\r\n", TextEncoding::Ansi, L"a\r\nnew\r\nb\r\n", "a\r\nnew\r\nb\r\n"},
        {"mostly LF", "a\r\nb\nc\nd", TextEncoding::Ansi, L"a\r\nb\r\nc\r\nd\r\nnew", "a\r\nb\nc\nd\nnew"},
        {"a tie takes CR LF", "a\r\nb\nc", TextEncoding::Ansi, L"a\r\nb\r\nc\r\nnew", "a\r\nb\nc\r\nnew"},
        {"no break at all", "a", TextEncoding::Ansi, L"a\r\nnew", "a\r\nnew"},
        {"empty file", "", TextEncoding::Ansi, L"new\r\nline", "new\r\nline"},
        {"LF pasted into a CR LF file", "a\r\nb\r\n", TextEncoding::Ansi, L"a\r\nx\ny\r\nb\r\n",
         "a\r\nx\r\ny\r\nb\r\n"},
        {"CR LF pasted into an LF file", "a\nb\n", TextEncoding::Ansi, L"a\r\nx\r\ny\r\nb\r\n",
         "a\nx\ny\nb\n"},
        {"UTF-16 LF file", littleMark + utf16(u"a\nb", false), TextEncoding::Utf16Le, L"a\r\nb\r\nnew",
         littleMark + utf16(u"a\nb\nnew", false)},
        {"UTF-16 BE CR file without a mark", utf16(u"a\rb\r", true), TextEncoding::Utf16BeNoBom,
         L"new\r\na\r\nb\r\n", utf16(u"new\ra\rb\r", true)},
    };
    for (const auto& c : cases) {
        const EncodedText result = edited(c.text, c.original, c.encoding);
        EXPECT_EQ(str(result.bytes), c.expected) << c.name;
        EXPECT_EQ(std::wstring(mostCommonLineBreak(c.expected.data(), c.expected.size(), c.encoding)),
                  std::wstring(mostCommonLineBreak(c.original.data(), c.original.size(), c.encoding)))
            << c.name << ": the file keeps its style";
    }
}

// The text ends at the first zero byte; the bytes after it are saved again unless the text's last line
// changes, which the pieces report.
TEST(EncodeEdited, BytesAfterTheTextStayWhileItsLastLineDoes) {
    const std::string tail = raw("\0# tail \x80\0\xFF");
    const struct {
        const char* name;
        std::string original;
        TextEncoding encoding;
        std::wstring text;
        std::string expected;
        std::size_t dropped;
    } cases[] = {
        {"unedited", "127.0.0.1 a\r\n" + tail, TextEncoding::Ansi, L"127.0.0.1 a\r\n",
         "127.0.0.1 a\r\n" + tail, 0},
        {"unedited UTF-8", utf8(u8"# 中文\n") + tail, TextEncoding::Utf8, L"# 中文\r\n",
         utf8(u8"# 中文\n") + tail, 0},
        {"first line edited", "a\nb" + tail, TextEncoding::Ansi, L"x\r\nb", "x\nb" + tail, 0},
        {"last line edited", "a\nb" + tail, TextEncoding::Ansi, L"a\r\nbc", "a\nbc", tail.size()},
        {"a line added at the end", "a\n" + tail, TextEncoding::Ansi, L"a\r\nb", "a\nb", tail.size()},
        {"only a zero", tail, TextEncoding::Ansi, L"", tail, 0},
        {"text typed before a zero", tail, TextEncoding::Ansi, L"a", "a", tail.size()},
        {"UTF-16 zero unit, first line edited", littleMark + utf16(u"a\nb", false) + raw("\0\0z\0"),
         TextEncoding::Utf16Le, L"x\r\nb", littleMark + utf16(u"x\nb", false) + raw("\0\0z\0"), 0},
        {"UTF-16 zero unit, last line edited", littleMark + utf16(u"a\nb", false) + raw("\0\0z\0"),
         TextEncoding::Utf16Le, L"a\r\nx", littleMark + utf16(u"a\nx", false), 4},
    };
    for (const auto& c : cases) {
        const EditedBytes pieces = spliceEdited(c.text, c.original.data(), c.original.size(), c.encoding);
        EXPECT_EQ(str(edited(c.text, c.original, c.encoding).bytes), c.expected) << c.name;
        EXPECT_EQ(pieces.droppedAfterText, c.dropped) << c.name;
    }
}

TEST(EncodeEdited, ALineGainingABreakIsWrittenAgainWhenItsLastCharacterIsIncomplete) {
    const struct {
        const char* name;
        std::string original;
        TextEncoding encoding;
        std::wstring text;
        std::string expected;
    } cases[] = {
        // Kept, E4 B8 and a CR would still be two invalid bytes, but the rule keeps only whole endings.
        {"UTF-8 cut sequence", utf8Mark + "x\xE4\xB8", TextEncoding::Utf8Bom, L"x\xFFFD\xFFFD\r\nb",
         utf8Mark + "x\xEF\xBF\xBD\xEF\xBF\xBD\r\nb"},
        // Kept, the odd byte would shift every later unit.
        {"UTF-16 odd byte", littleMark + std::string("a\0\x7F", 3), TextEncoding::Utf16Le, L"a\uFFFD\r\nb",
         littleMark + raw("a\0\xFD\xFF\r\0\n\0b\0")},
        {"UTF-8 whole ending", utf8Mark + "x\xFF" + utf8(u8"中"), TextEncoding::Utf8Bom, L"x\xFFFD中\r\nb",
         utf8Mark + "x\xFF" + utf8(u8"中") + "\r\nb"},
    };
    for (const auto& c : cases) {
        const EncodedText result = edited(c.text, c.original, c.encoding);
        EXPECT_EQ(str(result.bytes), c.expected) << c.name;
        EXPECT_EQ(decode(str(result.bytes), c.encoding), c.text) << c.name;
    }
}

TEST(SpliceEdited, KeepsTheOriginalAroundTheEditAsPiecesOfIt) {
    std::string original;
    std::size_t lineStart = 0, lineEnd = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i == 500) lineStart = original.size();
        original += "127.0.0.1 host" + std::to_string(i) + ".example # 广告屏蔽\r\n";
        if (i == 500) lineEnd = original.size();
    }
    std::wstring text = decode(original, TextEncoding::Ansi);
    const std::size_t at = text.find(L"host500.");
    text.replace(at, 7, L"主机");
    const EditedBytes pieces = spliceEdited(text, original.data(), original.size(), TextEncoding::Ansi);
    ASSERT_EQ(pieces.pieces.size(), 3u);
    EXPECT_TRUE(pieces.pieces[0].kept && pieces.pieces[0].begin == 0 && pieces.pieces[0].size == lineStart);
    EXPECT_FALSE(pieces.pieces[1].kept);
    EXPECT_EQ(str(pieces.fresh), "127.0.0.1 主机.example # 广告屏蔽\r\n");
    EXPECT_TRUE(pieces.pieces[2].kept && pieces.pieces[2].begin == lineEnd &&
                pieces.pieces[2].size == original.size() - lineEnd);
    EXPECT_EQ(pieces.size(), original.size() - 3);
    EXPECT_TRUE(pieces.everyCharacterHeld);
    EXPECT_FALSE(pieces.unedited);

    // Nothing to keep from an original without the encoding's mark: the whole text is encoded.
    const EditedBytes fresh = spliceEdited(L"中", nullptr, 0, TextEncoding::Utf8Bom);
    ASSERT_EQ(fresh.pieces.size(), 1u);
    EXPECT_FALSE(fresh.pieces[0].kept);
    EXPECT_EQ(str(fresh.fresh), utf8Mark + utf8(u8"中"));
}

TEST(EncodeEdited, ReportsACharacterTheAnsiCodePageCannotHold) {
    const std::string original = "# 本地主机\r\n127.0.0.1 localhost\r\n";
    std::wstring text = decode(original, TextEncoding::Ansi);
    for (const wchar_t* foreign : {L"한", L"😀", L"À"}) {
        const std::wstring changed = text.substr(0, 2) + foreign + text.substr(2);
        EXPECT_FALSE(edited(changed, original, TextEncoding::Ansi).everyCharacterHeld) << int(foreign[0]);
    }
}

// ---- the property test: random files of every family, biased towards trouble, with random edits

class TroubleFiles {
  public:
    explicit TroubleFiles(unsigned seed) : random_(seed) {}

    std::size_t below(std::size_t n) { return random_() % n; }
    bool oneIn(std::size_t n) { return below(n) == 0; }

    // One line's characters as the bytes of `encoding`: never a line break, never a zero byte (unit).
    std::string lineBytes(TextEncoding encoding) {
        std::string bytes;
        const std::size_t parts = below(6);
        for (std::size_t i = 0; i < parts; ++i) {
            if (isUtf16(encoding)) {
                std::u16string units;
                switch (below(5)) {
                case 0:
                    units = u"0.0.0.0 a.example";
                    break;
                case 1:
                    units = char16_t(0x4E00 + below(0x5000)); // CJK, some with a zero low byte
                    break;
                case 2:
                    units = u"😀";
                    break;
                case 3:
                    units = char16_t(0xD800 + below(0x800)); // a lone surrogate
                    break;
                default:
                    units = char16_t(0x100 * (1 + below(0xD7)) + below(0x100)); // any byte next to a zero
                    break;
                }
                const bool big = encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf16BeNoBom;
                bytes += utf16(units, big);
                continue;
            }
            switch (below(6)) {
            case 0:
                bytes += "127.0.0.1 host.example";
                break;
            case 1:
                bytes += " # ";
                break;
            case 2:
                bytes += encoding == TextEncoding::Ansi ? std::string("广告屏蔽") : utf8(u8"中文 é 😀");
                break;
            case 3:
                bytes += utf8(u8"中").substr(0, 1 + below(2)); // a cut sequence
                break;
            case 4:
                bytes += "\xE9 \xFC\xFC r\xE9"; // Latin-1
                break;
            default:
                bytes += static_cast<char>(0x80 + below(0x80)); // an invalid or lone byte
                break;
            }
        }
        // A GBK lead byte takes the byte after it: a line break stays one only after a whole character.
        if (encoding == TextEncoding::Ansi && !bytes.empty() &&
            static_cast<unsigned char>(bytes.back()) >= 0x80)
            bytes += '.';
        return bytes;
    }

    // A break other than LF when the line before ended with a CR alone and this one is empty: the two
    // would make one CR LF.
    std::string breakBytes(TextEncoding encoding, bool afterCrAndEmpty) {
        const char* const breaks[] = {"\r\n", "\n", "\r"};
        const std::string brk = breaks[afterCrAndEmpty ? 2 * below(2) : below(3)];
        if (!isUtf16(encoding)) return brk;
        return utf16(std::u16string(brk.begin(), brk.end()),
                     encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf16BeNoBom);
    }

    // A new line as typed: characters every family holds.
    std::wstring typedLine() {
        const wchar_t* const lines[] = {L"", L"0.0.0.0 new.example", L"# 新的 广告", L"127.0.0.1 b # 改"};
        return lines[below(4)];
    }

  private:
    std::mt19937 random_;
};

std::string markOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return utf8Mark;
    case TextEncoding::Utf16Le:
        return littleMark;
    case TextEncoding::Utf16Be:
        return bigMark;
    default:
        return "";
    }
}

// A line of the edited text: its characters, the line of the file it is (none when new or touched), and
// the break after it as the editor holds it.
struct EditedLine {
    std::wstring characters;
    int original;
    std::wstring lineBreak;
};

std::wstring textOf(const std::vector<EditedLine>& lines) {
    std::wstring text;
    for (const EditedLine& line : lines)
        text += line.characters + line.lineBreak;
    return text;
}

std::wstring withCrLf(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
        out += text[i];
    }
    return out;
}

TEST(EncodeEdited, PropertyUneditedSavesTheBytesReadAndEditsKeepEveryLineLeftAlone) {
    const TextEncoding families[] = {
        TextEncoding::Ansi,    TextEncoding::Utf8,         TextEncoding::Utf8Bom,     TextEncoding::Utf16Le,
        TextEncoding::Utf16Be, TextEncoding::Utf16LeNoBom, TextEncoding::Utf16BeNoBom};
    TroubleFiles make(22);
    int decodedChecks = 0;
    for (int round = 0; round < 2000; ++round) {
        const TextEncoding encoding = families[make.below(std::size(families))];
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << nameOf(encoding));

        // The file: lines with their own breaks, maybe an odd UTF-16 byte or a zero and bytes after it.
        std::vector<std::string> lineBytes; // each line's bytes, its break included
        const std::size_t count = 1 + make.below(8);
        bool afterCr = false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string characters = make.lineBytes(encoding);
            const std::string brk =
                i + 1 < count ? make.breakBytes(encoding, afterCr && characters.empty()) : "";
            afterCr = brk == "\r" || brk == utf16(u"\r", false) || brk == utf16(u"\r", true);
            lineBytes.push_back(characters + brk);
        }
        std::string tail;
        if (make.oneIn(4)) {
            tail = isUtf16(encoding) ? raw("\0\0x\0\xD8") : raw("\0# after \x80\0");
        } else if (isUtf16(encoding) && make.oneIn(4)) {
            lineBytes.back() += '\x7F';
        }
        std::string original = markOf(encoding);
        for (const std::string& line : lineBytes)
            original += line;
        original += tail;

        const std::wstring text = decode(original, encoding);
        const EditedBytes unedited = spliceEdited(text, original.data(), original.size(), encoding);
        ASSERT_TRUE(unedited.unedited) << testing::PrintToString(original);
        ASSERT_EQ(str(edited(text, original, encoding).bytes), original);

        // The lines as the editor shows them, each tied to its line of the file.
        std::vector<EditedLine> lines;
        for (std::size_t begin = 0, i = 0; i < count; ++i) {
            const std::size_t end = i + 1 < count ? text.find(L"\r\n", begin) : text.size();
            ASSERT_NE(end, std::wstring::npos);
            lines.push_back({text.substr(begin, end - begin), int(i), i + 1 < count ? L"\r\n" : L""});
            begin = end + 2;
        }
        ASSERT_EQ(textOf(lines), text);
        std::vector<std::wstring> shown;
        for (const EditedLine& line : lines)
            shown.push_back(line.characters);

        // Random edits; a line whose characters or whose having a break change is touched.
        const std::size_t edits = 1 + make.below(4);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = make.below(lines.size());
            const wchar_t* const pasted[] = {L"\r\n", L"\n"};
            switch (make.below(5)) {
            case 0: // retyped
                lines[at] = {make.typedLine(), -1, lines[at].lineBreak};
                break;
            case 1: // a new line before
                lines.insert(lines.begin() + at, {make.typedLine(), -1, pasted[make.below(2)]});
                break;
            case 2: // a new line at the end
                lines.back().lineBreak = pasted[make.below(2)];
                lines.back().original = -1;
                lines.push_back({make.typedLine(), -1, L""});
                break;
            case 3: // deleted
                if (lines.size() < 2) break;
                if (at + 1 == lines.size()) {
                    lines[at - 1].lineBreak.clear();
                    lines[at - 1].original = -1;
                }
                lines.erase(lines.begin() + at);
                break;
            default: // joined with the next
                if (at + 1 >= lines.size()) break;
                lines[at] = {lines[at].characters + lines[at + 1].characters, -1, lines[at + 1].lineBreak};
                lines.erase(lines.begin() + at + 1);
                break;
            }
        }
        const std::wstring changed = textOf(lines);
        const EditedBytes pieces = spliceEdited(changed, original.data(), original.size(), encoding);
        const std::string saved = str(edited(changed, original, encoding).bytes);
        // Shown with a failure: the case at hand.
        const std::string theCase = testing::PrintToString(original) + "\n" +
                                    testing::PrintToString(changed) + "\n" + testing::PrintToString(saved);

        // Every line left alone is there with its bytes, in order. Lines of the same characters cannot be
        // told apart: the bytes of any of them will do. In a file with CRs alone, an empty line may come
        // to follow one once a line between them is gone; an LF there would make one CR LF with it, so
        // the empty line may be written again.
        const bool big = encoding == TextEncoding::Utf16Be || encoding == TextEncoding::Utf16BeNoBom;
        const std::string cr = isUtf16(encoding) ? utf16(u"\r", big) : "\r";
        const bool loneCr = std::any_of(lineBytes.begin(), lineBytes.end(),
                                        [&](const std::string& line) { return line.ends_with(cr); });
        std::size_t from = 0;
        for (const EditedLine& line : lines) {
            if (line.original < 0 || (loneCr && shown[line.original].empty())) continue;
            std::size_t found = std::string::npos, size = 0;
            for (std::size_t k = 0; k < count; ++k) {
                if (shown[k] != shown[line.original] || (k + 1 < count) != (line.original + 1 < int(count)))
                    continue;
                const std::size_t at = saved.find(lineBytes[k], from);
                if (at < found) {
                    found = at;
                    size = lineBytes[k].size();
                }
            }
            ASSERT_NE(found, std::string::npos) << "line " << line.original << " lost its bytes" << theCase;
            from = found + size;
        }
        // The bytes after the text stay with its last line, or are reported.
        const std::wstring lastLine =
            text.substr(text.rfind(L"\r\n") == std::wstring::npos ? 0 : text.rfind(L"\r\n") + 2);
        const bool lastLineAlike = std::count(shown.begin(), shown.end(), shown.back()) > 1;
        if (lines.back().original == int(count) - 1 && !lastLineAlike) {
            EXPECT_TRUE(saved.ends_with(tail)) << theCase;
            EXPECT_EQ(pieces.droppedAfterText, 0u) << theCase;
        } else if (lines.back().characters != lastLine) {
            EXPECT_EQ(pieces.droppedAfterText, tail.size());
        }
        if (pieces.everyCharacterHeld) {
            EXPECT_EQ(decode(saved, encoding), withCrLf(changed)) << theCase;
            ++decodedChecks;
        }
    }
    EXPECT_GT(decodedChecks, 1000) << "too few saves held every character to show the decoding";
}

} // namespace
