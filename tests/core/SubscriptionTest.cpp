/*
 * Checks the text side of list subscriptions, without network or files: which words count as
 * addresses, which texts count as hosts lists, how two lists differ, and how a profile's first
 * line carries the address of its list. Most tests loop over a table of inputs and expected
 * results. The later subscription tests go from raw bytes through readList, profileBytes and
 * update back to bytes, in the encoding and line breaks of the list. The last test covers the
 * splitting of a command line.
 */
#include "core/CommandLine.h"
#include "core/HostsList.h"
#include "core/Subscription.h"
#include "core/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Goes by the string's length, so zero bytes inside the text are kept.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST(HostsList, AddressesAndTheOnesThatKeepANameHere) {
    struct Case {
        const wchar_t* text;
        bool address, keepsHere;
    };
    const Case cases[] = {
        {L"0.0.0.0", true, true},
        {L"127.0.0.1", true, true},
        {L"127.255.3.9", true, true},
        {L"::", true, true},
        {L"::1", true, true},
        {L"0:0:0:0:0:0:0:1", true, true},
        {L"10.0.0.1", true, false},
        {L"203.0.113.7", true, false},
        {L"128.0.0.1", true, false},
        {L"::2", true, false},
        {L"fe80::1%lo0", true, false},
        {L"2001:db8::8a2e:370:7334", true, false},
        {L"::ffff:192.0.2.1", true, false},
        {L"1.2.3", false, false},
        {L"1.2.3.256", false, false},
        {L"1.2.3.4.5", false, false},
        {L"01234.1.1.1", false, false},
        {L"1::2::3", false, false},
        {L"1:2:3:4:5:6:7:8:9", false, false},
        {L"12345::", false, false},
        {L"fe80::1%", false, false},
        {L"localhost", false, false},
        {L"<html>", false, false},
        {L"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostsList::isAddress(c.text), c.address) << std::wstring(c.text);
        EXPECT_EQ(HostsList::keepsNameHere(c.text), c.keepsHere) << std::wstring(c.text);
    }
}

TEST(HostsList, AHostsTextHasOnlyEntriesCommentsAndBlankLinesAndOneEntryAtLeast) {
    struct Case {
        const wchar_t* text;
        bool hosts;
    };
    // One line that is neither entry, comment nor blank spoils the whole text, even after good
    // entries; an address without a name and a name before its address are such lines. Comments
    // alone are not enough either.
    const Case cases[] = {
        {L"0.0.0.0 ads.example\n", true},
        {L"# a list\r\n\r\n127.0.0.1 localhost\r\n0.0.0.0 a.example b.example # two\r\n", true},
        {L"\t::1\tlocalhost\n  # indented comment\n", true},
        {L"# comments only\n", false},
        {L"", false},
        {L"0.0.0.0\n", false},
        {L"ads.example 0.0.0.0\n", false},
        {L"0.0.0.0 ads.example\n<html><body>404</body></html>\n", false},
        {L"<!DOCTYPE html>\n<html>\n", false},
        {L"0.0.0.0 fine.example\nthis line is prose\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostsList::isHostsText(c.text), c.hosts) << std::wstring(c.text);
}

TEST(HostsList, TheChangeCountsLinesAsAWholeAndNamesTheRedirectsNewAndOld) {
    const std::wstring before =
        L"# list\r\n0.0.0.0 ads.example\r\n203.0.113.1 old.example\r\n0.0.0.0 gone.example\r\n";
    // A line moved, one gone, two added; one redirect kept (its name in another case), one new.
    const std::wstring after = L"0.0.0.0 ads.example\n# list\n203.0.113.1 OLD.example\n0.0.0.0 "
                               L"new.example\n203.0.113.7 bank.example www.bank.example\n";
    // Whole lines are compared whatever their place and line break. The ads and comment lines
    // match; OLD, new and bank are added (3), old and gone removed (2). A changed letter case thus
    // counts as a line change, though not as a new redirect. The last line carries two names and
    // so gives two redirects.
    const HostsList::Change change = HostsList::compare(before, after);
    EXPECT_EQ(change.added, 3u);
    EXPECT_EQ(change.removed, 2u);
    const std::vector<HostsList::Entry> redirects{{L"203.0.113.1", L"OLD.example"},
                                                  {L"203.0.113.7", L"bank.example"},
                                                  {L"203.0.113.7", L"www.bank.example"}};
    EXPECT_EQ(change.redirects, redirects);
    const std::vector<HostsList::Entry> fresh(redirects.begin() + 1, redirects.end());
    EXPECT_EQ(change.newRedirects, fresh);

    // The same name sent to another address is a new redirect.
    EXPECT_EQ(HostsList::compare(L"203.0.113.1 a.example\n", L"203.0.113.2 a.example\n").newRedirects.size(),
              1u);
    EXPECT_EQ(HostsList::compare(after, after).added, 0u);
}

TEST(Subscription, TheFirstLineNamesTheAddress) {
    EXPECT_EQ(Subscription::firstLine("https://lists.example/hosts"), L"# 订阅 https://lists.example/hosts");
    struct Case {
        const wchar_t* text;
        std::optional<Text> address;
    };
    // The prefix must match exactly and stand on the first line; spaces after the address are
    // dropped. An address that is empty or holds a character outside ASCII gives none.
    const Case cases[] = {
        {L"# 订阅 https://lists.example/hosts\r\n0.0.0.0 a.example", "https://lists.example/hosts"},
        {L"# 订阅 https://lists.example/hosts  \n", "https://lists.example/hosts"},
        {L"# 订阅 https://lists.example/hosts", "https://lists.example/hosts"},
        {L"# 订阅 \r\n", std::nullopt},
        {L"#订阅 https://lists.example/hosts\r\n", std::nullopt},
        {L"0.0.0.0 a.example\r\n# 订阅 https://lists.example/hosts\r\n", std::nullopt},
        {L"# 订阅 https://lists.example/ä\r\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Subscription::addressOf(c.text), c.address) << std::wstring(c.text);
    EXPECT_EQ(Subscription::body(L"# 订阅 x\r\n0.0.0.0 a\r\n"), L"0.0.0.0 a\r\n");

    // From a file's bytes, in its encoding, reading no further than the first line.
    const std::string utf16 = std::string("\xFF\xFE#\0 \0\xA2\x8B\x05\x96 \0h\0\n\0", 16);
    // Sixteen bytes: the mark FF FE and seven two-byte units, low byte first, so A2 8B and 05 96
    // are the two characters of the marker word.
    EXPECT_EQ(Subscription::addressOf(TextSource::detected(bytesOf(utf16))), Text("h"));
    const std::string gbk = "# \xB6\xA9\xD4\xC4 https://l.example/h\r\n";
    EXPECT_EQ(Subscription::addressOf(TextSource::detected(bytesOf(gbk + std::string(10000, '#')))),
              Text("https://l.example/h"));
    // A first line of more than 5000 characters gives no address at all, not one cut short.
    EXPECT_EQ(Subscription::addressOf(
                  TextSource::detected(bytesOf("# \xB6\xA9\xD4\xC4 h" + std::string(5000, 'x')))),
              std::nullopt);
    EXPECT_EQ(Subscription::body(L"# 订阅 x\n0.0.0.0 a\n"), L"0.0.0.0 a\n");
}

TEST(Subscription, OnlyHttpsAndInTheTestsBuildPlainHttpToTheLoopbackAddress) {
    struct Case {
        const char* address;
        bool allowed, allowedWithLoopback;
    };
    const Case cases[] = {
        {"https://lists.example/hosts", true, true},
        {"HTTPS://lists.example:8443/a/b?x=1", true, true},
        {"https://[2001:db8::1]/hosts", true, true},
        {"https://lists.example", true, true},
        {"http://lists.example/hosts", false, false},
        {"ftp://lists.example/hosts", false, false},
        {"https://", false, false},
        {"https:///hosts", false, false},
        {"https://user@lists.example/hosts", false, false},
        {"https://lists.example:port/hosts", false, false},
        {"https://lists.example/a b", false, false},
        {"file:///C:/hosts", false, false},
        {"http://127.0.0.1:8080/list", false, true},
        {"http://127.0.0.1/list", false, true},
        {"http://127.0.0.1.example/list", false, false},
        {"http://127.0.0.1@evil.example/list", false, false},
        {"http://127.0.0.2/list", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Subscription::isAllowedAddress(c.address, false), c.allowed) << c.address;
        EXPECT_EQ(Subscription::isAllowedAddress(c.address, true), c.allowedWithLoopback) << c.address;
    }
}

TEST(Subscription, TheProfileIsTheFirstLineInTheListsEncodingAndBreakThenTheListAsPublished) {
    const WideText line = Subscription::firstLine("https://l.example/h");
    struct Case {
        const char* name;
        std::string list;
        std::string head; // the first line's bytes, line break included, before the list's own
        std::size_t mark; // the list's byte order mark, which goes first
    };
    const Case cases[] = {
        // GBK for 订阅 in an ANSI list; the list keeps its LF lines and its stray byte.
        {"ANSI, LF", "0.0.0.0 a.example\n0.0.0.0 b.example\x81\n", "# \xB6\xA9\xD4\xC4 https://l.example/h\n",
         0},
        {"ANSI, CR LF", "0.0.0.0 a.example\r\n", "# \xB6\xA9\xD4\xC4 https://l.example/h\r\n", 0},
        {"UTF-8", "# \xE2\x80\x94\n0.0.0.0 a.example\n", "# \xE8\xAE\xA2\xE9\x98\x85 https://l.example/h\n",
         0},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "0.0.0.0 a.example\r\n",
         "\xEF\xBB\xBF# \xE8\xAE\xA2\xE9\x98\x85 https://l.example/h\r\n", 3},
    };
    for (const Case& c : cases) {
        const TextSource list = TextSource::detected(bytesOf(c.list));
        // The wide first line is encoded like the list and takes its line break, while the list's
        // own bytes are not converted. This is how the stray 81 survives.
        const std::optional<Bytes> bytes = Subscription::profileBytes(line, list);
        ASSERT_TRUE(bytes) << c.name;
        // The head already begins with the mark, so the list is appended from behind it: from byte
        // 3 in the marked case, from 0 in the others.
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.head + c.list.substr(c.mark)) << c.name;
        // Read back, the profile is a subscription and its text after the first line is the list's.
        const TextSource profile = TextSource::detected(*bytes);
        // The added line holds characters outside ASCII, so it could tip the detection; the
        // profile must still be detected as the list was.
        EXPECT_EQ(profile.encoding, list.encoding) << c.name;
        EXPECT_EQ(Subscription::addressOf(profile.decoded()), Text("https://l.example/h")) << c.name;
        EXPECT_EQ(Subscription::body(profile.decoded()), list.decoded()) << c.name;
    }
}

TEST(Subscription, AListIsReadOnlyWhenItIsAHostsText) {
    EXPECT_TRUE(Subscription::readList(bytesOf("0.0.0.0 a.example\n")));
    EXPECT_FALSE(Subscription::readList(bytesOf("<html>404</html>")));
    // The 18 bytes before the zero are a good entry on their own; the list is refused for what
    // follows them.
    EXPECT_FALSE(Subscription::readList(bytesOf(std::string("0.0.0.0 a.example\n\0\x01\x02", 21))));
    EXPECT_FALSE(Subscription::readList(bytesOf(std::string("\xFF\xFE\0\0"
                                                            "0\0\0\0",
                                                            8))));
}

TEST(Subscription, AnUpdateKeepsTheFirstLineAsItStandsAndSaysWhenNothingChanged) {
    const std::string first = "# \xB6\xA9\xD4\xC4 https://l.example/h   edited by hand\r\n";
    // The stored line has extra words after the address. An update has to copy its bytes as they
    // are, since rebuilding the line with firstLine would lose them.
    const TextSource profile = TextSource::detected(bytesOf(first + "0.0.0.0 a.example\r\n"));
    const std::optional<Subscription::List> same = Subscription::readList(bytesOf("0.0.0.0 a.example\r\n"));
    ASSERT_TRUE(same);
    const std::optional<Subscription::Update> unchanged = Subscription::update(profile, *same);
    ASSERT_TRUE(unchanged);
    EXPECT_TRUE(unchanged->unchanged);

    const std::optional<Subscription::List> next =
        Subscription::readList(bytesOf("0.0.0.0 a.example\r\n203.0.113.7 bank.example\r\n"));
    ASSERT_TRUE(next);
    const std::optional<Subscription::Update> changed = Subscription::update(profile, *next);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->unchanged);
    EXPECT_EQ(std::string(changed->bytes.begin(), changed->bytes.end()),
              first + "0.0.0.0 a.example\r\n203.0.113.7 bank.example\r\n");
    EXPECT_EQ(changed->change.added, 1u);
    EXPECT_EQ(changed->change.newRedirects.size(), 1u);
}

TEST(CommandLine, ArgumentsAreSplitAsTheCRuntimeSplitsThem) {
    struct Case {
        const wchar_t* line;
        std::vector<WideText> arguments;
    };
    // The program name is left out, quoted or not. Backslashes matter only before a quote: \" is a
    // quote character, and in a\\"b c" the pair becomes one backslash while the quote opens a part
    // with a space, giving a\b c. An empty pair of quotes is an empty argument.
    const Case cases[] = {
        {L"Quillane.exe", {}},
        {L"\"C:\\Program Files\\Quillane\\Quillane.exe\"", {}},
        {L"\"C:\\Program Files\\Quillane\\Quillane.exe\" /apply office", {L"/apply", L"office"}},
        {L"Quillane.exe   /update  \"ad list\"  /apply x ", {L"/update", L"ad list", L"/apply", L"x"}},
        {L"q.exe \"a\\\"b\"", {L"a\"b"}},
        {L"q.exe a\\\\\"b c\"", {L"a\\b c"}},
        {L"q.exe a\\b", {L"a\\b"}},
        {L"q.exe \"\"", {L""}},
        {L"q.exe \"广告屏蔽+谷歌加速\"", {L"广告屏蔽+谷歌加速"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineArguments(c.line), c.arguments) << std::wstring(c.line);
}

} // namespace
