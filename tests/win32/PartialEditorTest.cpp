// An editor that does not take the whole of its text, and a reaction that runs out of memory: each is
// reported, and nothing reads the part for the whole or ends the process.
#include "tests/e2e/driver/Driver.h"
#include "core/TextMemory.h"
#include "core/TextSlices.h"
#include "core/TextSource.h"
#include "tests/support/EncodedBytes.h"
#include "win32/ControlIds.h"
#include "win32/EditorFeed.h"
#include "win32/MainWindow.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <new>
#include <optional>

namespace {

// Hosts lines. A short text mixes planes (CJK, Hangul, an emoji); a long one is plain, as most lists are:
// the characters do not change where a slice ends (always at a line's end), and other planes make an
// edit control many times slower, above all in the emulated 32-bit stage.
WideText hostsLines(std::size_t size) {
    const wchar_t* line = size > TextSlices::firstBudget
                              ? L"0.0.0.0 ads.tracker.example\r\n"
                              : L"127.0.0.1\tname.example # 注释 한국어 \U0001F600\r\n";
    WideText text;
    while (text.size() < size)
        text += line;
    return text;
}

WideText editorCharacters(HWND editor) {
    WideText text(static_cast<std::size_t>(GetWindowTextLengthW(editor)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(editor, text.data(), static_cast<int>(text.size()))));
    return text;
}

// An edit control with room for `room` characters, as one out of memory: a write keeps what fits and
// fails (EN_ERRSPACE).
LRESULT CALLBACK shortOfRoom(HWND editor, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR room) {
    if (message == WM_SETTEXT || message == EM_REPLACESEL) {
        const WideText text(reinterpret_cast<const wchar_t*>(lParam));
        const std::size_t inAlready =
            message == WM_SETTEXT ? 0 : static_cast<std::size_t>(GetWindowTextLengthW(editor));
        const std::size_t left = room > inAlready ? room - inAlready : 0;
        if (text.size() > left) {
            const WideText kept = text.substr(0, left);
            DefSubclassProc(editor, message, wParam, reinterpret_cast<LPARAM>(kept.c_str()));
            return FALSE;
        }
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(editor, shortOfRoom, 1);
    return DefSubclassProc(editor, message, wParam, lParam);
}

struct FeedCase {
    const char* name;
    std::size_t size;
    std::size_t room; // 0: as much as memory gives
    bool whole;
};

// One piece and many slices, refused at once, midway, or not at all.
TEST(EditorFeed, AWriteTheEditorDoesNotTakeWholeStopsTheFeedAndKeepsTheWholeText) {
    constexpr std::size_t sliced = TextSlices::wholeBudget + 32 * 1024;
    const FeedCase cases[] = {
        {"one piece, refused", 2000, 1000, false},
        {"one piece, nearly nothing taken", 2000, 1, false},
        {"slices, refused midway", sliced, TextSlices::firstBudget + 64 * 1024, false},
        {"slices, refused in the first", sliced, 1000, false},
        {"slices, taken", sliced, 0, true},
    };
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND editor = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | ES_MULTILINE | ES_AUTOVSCROLL, 0,
                                      0, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(editor);
        SendMessageW(editor, EM_SETLIMITTEXT, 0, 0);
        if (c.room) SetWindowSubclass(editor, shortOfRoom, 1, c.room);
        int completed = 0, failed = 0;
        EditorFeed feed([](int) {}, [&] { ++completed; }, [&] { ++failed; });
        const WideText text = hostsLines(c.size);
        feed.start(editor, text);
        ASSERT_TRUE(driver::waitUntil([&] { return completed + failed > 0 && !feed.running(); }, 60000, 1));
        driver::pumpMessages();
        EXPECT_EQ(completed, c.whole ? 1 : 0);
        EXPECT_EQ(failed, c.whole ? 0 : 1);
        EXPECT_EQ(feed.partial(), !c.whole);
        const WideText shown = editorCharacters(editor);
        if (c.whole) {
            EXPECT_EQ(shown, text);
        } else {
            EXPECT_LT(shown.size(), text.size());
            EXPECT_EQ(text.compare(0, shown.size(), shown), 0) << "the part taken is the text's start";
            EXPECT_EQ(feed.text(), text) << "the whole text is kept for every reader";
        }

        // A text that goes in whole ends the partial state.
        RemoveWindowSubclass(editor, shortOfRoom, 1);
        feed.start(editor, L"0.0.0.0 after");
        EXPECT_FALSE(feed.partial());
        EXPECT_EQ(feed.text(), L"");
        EXPECT_EQ(editorCharacters(editor), L"0.0.0.0 after");
        DestroyWindow(editor);
    }
}

struct SourceCase {
    const char* name;
    Text line;  // repeated past the first slice
    Text start; // before the lines: a byte order mark
    TextEncoding encoding;
};

// A long text put in from its file's bytes, a slice decoded at a time: the editor ends up with exactly
// the characters of the whole text decoded at once, whatever the lines' breaks and characters of several
// bytes or units, with nothing to undo and not modified. One too large to hold changes nothing.
TEST(EditorFeed, ATextFromItsBytesGoesInExactlyAsDecodedWhole) {
    const SourceCase cases[] = {
        {"GBK, breaks of every kind", "0.0.0.0 广告.example\r# 注释\n\r\n", "", TextEncoding::Ansi},
        {"UTF-16 BE", utf16(u"0.0.0.0 a.example # 😀 한국\n\r\n", true), bigMark, TextEncoding::Utf16Be},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND editor = CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | ES_MULTILINE | ES_AUTOVSCROLL, 0,
                                      0, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(editor);
        SendMessageW(editor, EM_SETLIMITTEXT, 0, 0);
        // Past what goes in whole, in characters: a UTF-16 character takes two bytes.
        const std::size_t unitBytes = c.encoding == TextEncoding::Ansi ? 1 : 2;
        Text bytes = c.start;
        while (bytes.size() < unitBytes * (TextSlices::wholeBudget + TextSlices::firstBudget))
            bytes += c.line;
        const TextSource source = TextSource::detected(Bytes(bytes.begin(), bytes.end()));
        ASSERT_EQ(source.encoding, c.encoding);
        const WideText whole = source.decoded();
        int completed = 0;
        EditorFeed feed([](int) {}, [&] { ++completed; }, [] {});
        ASSERT_EQ(feed.start(editor, source), EditorFeed::Start::sliced);
        EXPECT_EQ(feed.text(), whole) << "read whole while it goes in";
        ASSERT_TRUE(driver::waitUntil([&] { return completed > 0; }, 60000, 1));
        EXPECT_FALSE(feed.partial());
        EXPECT_TRUE(editorCharacters(editor) == whole);
        EXPECT_FALSE(SendMessageW(editor, EM_CANUNDO, 0, 0));
        EXPECT_FALSE(SendMessageW(editor, EM_GETMODIFY, 0, 0));

        TextMemory::seam::setLargestText(whole.size() - 1);
        EXPECT_EQ(feed.start(editor, source), EditorFeed::Start::refused);
        TextMemory::seam::setLargestText(0);
        EXPECT_TRUE(editorCharacters(editor) == whole);
        DestroyWindow(editor);
    }
}

class PartialEditorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(window.createHidden()); }
    HWND editor() const {
        return GetDlgItem(GetDlgItem(window.windowHandle(), ControlId::editorGroup), ControlId::editor);
    }
    bool readOnly() const { return (GetWindowLongA(editor(), GWL_STYLE) & ES_READONLY) != 0; }

    // Runs `action`, pumping this thread, while another thread answers the next box with OK. The wait
    // bounds only a failure: a text goes in many times slower in the emulated 32-bit stage.
    std::optional<driver::Box> answeringTheNextBox(const std::function<void()>& action) {
        driver::BoxAnswerer user({IDOK});
        action();
        driver::waitUntil([&] { return user.answered() > 0; }, 10 * driver::defaultTimeout, 1);
        const std::vector<driver::Box> boxes = user.stop();
        if (boxes.empty()) return std::nullopt;
        return boxes.front();
    }

    MainWindow window{GetModuleHandleA(nullptr)};
    EditorController controller{window};
    EditorCommands commands{window, controller};
};

// The editor keeps the part it took, locked whatever the lock box says, and the user hears of it once
// the reaction has ended; every reader, a save included, gets the whole text. The next text that goes in
// whole ends it.
TEST_F(PartialEditorTest, AnEditorThatDidNotTakeItsWholeTextIsReportedLockedAndReadWhole) {
    window.connect(controller, commands, OfferActions{}, WindowLifecycle{});
    const WideText large = hostsLines(160 * 1024);
    SetWindowSubclass(editor(), shortOfRoom, 1, 140 * 1024);
    window.setEditorReadOnly(false);
    const std::optional<driver::Box> box = answeringTheNextBox([&] { window.writeEditorText(large); });
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "内存不足，编辑框只显示了部分文本，不能修改");
    EXPECT_TRUE(driver::noMessageBoxFor(GetCurrentProcessId(), 300)) << "reported once";
    EXPECT_TRUE(readOnly());
    window.setEditorReadOnly(false);
    EXPECT_TRUE(readOnly());
    EXPECT_LT(static_cast<std::size_t>(GetWindowTextLengthW(editor())), large.size());
    EXPECT_EQ(window.editorText(), large);

    RemoveWindowSubclass(editor(), shortOfRoom, 1);
    window.writeEditorText(L"# small");
    EXPECT_FALSE(readOnly()) << "as the lock box last said";
    EXPECT_EQ(window.editorText(), L"# small");
    EXPECT_EQ(editorCharacters(editor()), L"# small");
}

// Memory that runs out in a reaction ends that reaction only: the user hears of it, and the window goes
// on answering.
TEST_F(PartialEditorTest, MemoryRunningOutInAReactionIsReportedAndTheWindowGoesOn) {
    int calls = 0;
    window.connect(controller, commands,
                   OfferActions{[&] {
                                    ++calls;
                                    throw std::bad_alloc();
                                },
                                [&] {
                                    ++calls;
                                    WideText().reserve(WideText().max_size() + 1);
                                }},
                   WindowLifecycle{});
    for (const int item : {CommandId::makerTool, CommandId::videoPlayer}) {
        const std::optional<driver::Box> box = answeringTheNextBox(
            [&] { SendMessageA(window.windowHandle(), WM_COMMAND, static_cast<WPARAM>(item), 0); });
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, "内存不足，操作未完成");
    }
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(IsWindow(window.windowHandle()));
    window.writeEditorText(L"# still here");
    EXPECT_EQ(window.editorText(), L"# still here");
}

} // namespace
