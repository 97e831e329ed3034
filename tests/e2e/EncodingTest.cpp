// Hosts files as they come, through the real window: shown with all their characters and lines, saved
// unedited as the bytes they were read as, and edited, saved with only the edited lines' bytes changed.
// Characters outside the ANSI code page stay in variables: a test macro's text is compiled to GBK, which
// cannot hold them.
#include "core/HostsPaths.h"
#include "core/TextEncoding.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/support/EncodedBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ShownTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

using namespace driver;

class Encodings : public RunFixture {
  protected:
    Encodings() : RunFixture("enc") {}

    bool unlockAndFocusEditor() { return unlockEditor() && focusEditor(); }

    // Replaces the characters [begin, end) of the editor's text by typing `typed` over their selection,
    // and waits for the result.
    bool retype(std::size_t begin, std::size_t end, const WideText& typed) {
        const WideText before = editCharactersOf(editor);
        const WideText after = before.substr(0, begin) + typed + before.substr(end);
        SendMessageW(editor, EM_SETSEL, begin, end);
        typeCharacters(typed);
        return waitUntil([&] { return editCharactersOf(editor) == after; });
    }
};

struct Family {
    const char* name;
    TextEncoding encoding;
    Text head, line, tail; // the file, split around its second line
    WideText typed;        // the second line as the user retypes it
    Text typedBytes;       // that line in the file's encoding
};

void PrintTo(const Family& family, std::ostream* out) {
    *out << family.name;
}

class EncodingFamilies : public Encodings, public ::testing::WithParamInterface<Family> {};

// Each file's last line holds bytes that do not come back the same when encoded again: a save that
// encoded the whole text again would change them.
TEST_P(EncodingFamilies, ShowEverythingAndSaveOnlyTheEditedBytes) {
    const Family& family = GetParam();
    const Text original = family.head + family.line + family.tail;
    const WideText shown = decodeText(original.data(), original.size(), family.encoding);
    ASSERT_TRUE(startShowing(original, shown)) << family.name;

    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{shown::saveDone});
    EXPECT_EQ(readFileBytes(savedHostsPath()), original) << family.name << ", unedited";

    ASSERT_TRUE(unlockAndFocusEditor());
    const std::size_t begin = shown.find(L"\r\n") + 2;
    ASSERT_TRUE(retype(begin, shown.find(L"\r\n", begin), family.typed)) << family.name;
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{shown::saveDone});
    EXPECT_EQ(readFileBytes(savedHostsPath()), family.head + family.typedBytes + family.tail)
        << family.name << ", one line edited";
}

const WideText typedLine = L"0.0.0.0 新しい 새 行";

// The core tests hold every family; here the ANSI one and a UTF-16 one show the window's part.
INSTANTIATE_TEST_SUITE_P(
    , EncodingFamilies,
    ::testing::Values(
        // Latin-1 E9 and FF are no GBK text.
        Family{"GBK", TextEncoding::Ansi, "# 中文注释 日本語 かな\r\n", "0.0.0.0 old",
               "\r\n0.0.0.0 ads.example # 広告 \xE9 \xFF\r\n", L"0.0.0.0 新行 かな", "0.0.0.0 新行 かな"},
        // An odd last byte shows as U+FFFD, which encodes as two bytes.
        Family{"Utf16Le", TextEncoding::Utf16Le, "\xFF\xFE" + utf16(u"# 中文 日本語 한국어 😀\r\n", false),
               utf16(u"0.0.0.0 old", false),
               utf16(u"\r\n0.0.0.0 ads.example # 広告 광고\r\n", false) + "\x41", typedLine,
               utf16(u"0.0.0.0 新しい 새 行", false)}),
    [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

// The shared public block list, or nothing when this machine has none of it.
Text sharedBlockList() {
    std::vector<Text> candidates;
    auto fromHost = [](Text path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return "Z:" + path;
    };
    const Text given = HostsPaths::environmentValue("QUILLANE_BLOCKLIST");
    if (!given.empty()) candidates.push_back(given.front() == '/' ? fromHost(given) : given);
    for (const char* up : {"/..", "/../.."})
        candidates.push_back(
            fromHost(QUILLANE_SOURCE_ROOT + Text(up) + "/shared/data/anudeep-adservers.hosts"));
    for (const Text& candidate : candidates)
        if (fileExists(candidate)) return candidate;
    return Text();
}

// Published lists end their lines with LF alone. The editor holds CR LF, so that the control shows each
// entry on a line of its own on every Windows version; the list saves as published, and a line typed
// into it gets an LF.
TEST_F(Encodings, ThePublishedBlockListShowsAnEntryALineAndKeepsItsLf) {
    const Text path = sharedBlockList();
    if (path.empty()) GTEST_SKIP() << "the shared block list is not on this machine (QUILLANE_BLOCKLIST)";
    const Text published = readFileBytes(path);
    ASSERT_FALSE(published.empty());
    ASSERT_EQ(published.find('\r'), Text::npos) << "LF alone, as published";
    WideText shown;
    std::vector<std::size_t> lineStarts = {0};
    for (const char c : published) {
        if (c == '\n') shown += L'\r';
        shown += static_cast<wchar_t>(static_cast<unsigned char>(c));
        if (c == '\n') lineStarts.push_back(shown.size());
    }
    ASSERT_TRUE(startShowing(published, shown));

    // Each entry starts a line of the control (a long one may wrap onto more).
    const LRESULT lines = SendMessageW(editor, EM_GETLINECOUNT, 0, 0);
    EXPECT_GE(lines, static_cast<LRESULT>(lineStarts.size()));
    for (std::size_t k = 0; k < lineStarts.size(); k += 97) {
        const LRESULT line = SendMessageW(editor, EM_LINEFROMCHAR, lineStarts[k], 0);
        EXPECT_EQ(SendMessageW(editor, EM_LINEINDEX, line, 0), static_cast<LRESULT>(lineStarts[k]))
            << "entry " << k << " does not start a line";
    }

    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{shown::saveDone});
    EXPECT_EQ(readFileBytes(savedHostsPath()), published) << "unedited";

    ASSERT_TRUE(unlockAndFocusEditor());
    ASSERT_TRUE(retype(0, 0, L"0.0.0.0 typed.example"));
    SendMessageW(editor, EM_SETSEL, 21, 21);
    pressKey(VK_RETURN);
    ASSERT_TRUE(waitUntil([&] { return editCharactersOf(editor) == L"0.0.0.0 typed.example\r\n" + shown; }));
    EXPECT_EQ(saveToSystem({IDOK}), std::vector<Text>{shown::saveDone});
    EXPECT_EQ(readFileBytes(savedHostsPath()), "0.0.0.0 typed.example\n" + published);
}

} // namespace
