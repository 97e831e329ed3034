// No failure hidden in what a save writes or a read shows: the encoding changes only with a save that
// succeeded, half a character is never written, and a text too large to hold is refused as unreadable.
#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "core/TextMemory.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/EncodedBytes.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class TextSafetyTest;

// A save to the system and a profile save, each of which can be made to fail.
struct SaveRoute {
    const char* name;
    std::function<void(TextSafetyTest&)> select; // shows the text that is saved
    // Makes the next write fail; the failure lasts while the handle returned (if any) is held.
    std::function<std::unique_ptr<HeldFile>(TextSafetyTest&)> breakTarget;
    std::function<void(TextSafetyTest&)> mendTarget;
    std::function<void(TextSafetyTest&)> save;
    bool doneBox; // a save that succeeded says so
    std::function<Text(TextSafetyTest&)> saved;
};

class TextSafetyTest : public SystemHostsFixture {
  protected:
    void TearDown() override {
        TextMemory::seam::setLargestText(0);
        SystemHostsFixture::TearDown();
    }
    void edit(const WideText& text) {
        tickManualEdit(true);
        type(text);
    }
    int profileEntry(const Text& name) {
        for (std::size_t i = 0; i < view.entries.size(); ++i)
            if (view.entries[i] == name) return static_cast<int>(i);
        return addProfileEntry(name);
    }
    static std::vector<SaveRoute> saveRoutes();
};

std::vector<SaveRoute> TextSafetyTest::saveRoutes() {
    return {
        {"to the system", [](TextSafetyTest&) {},
         [](TextSafetyTest& t) {
             removeTree(t.windows.etc()); // the target's folder is missing
             return std::unique_ptr<HeldFile>();
         },
         [](TextSafetyTest& t) { ASSERT_TRUE(CreateDirectoryA(t.windows.etc().c_str(), nullptr)); },
         [](TextSafetyTest& t) { t.commands.saveToSystem(); }, true,
         [](TextSafetyTest& t) { return readFileBytes(t.hosts()); }},
        {"as a profile", [](TextSafetyTest& t) { t.select(t.profileEntry("p")); },
         [](TextSafetyTest& t) { return std::make_unique<HeldFile>(t.profilePath("p")); },
         [](TextSafetyTest&) {}, [](TextSafetyTest& t) { t.commands.saveProfile(); }, false,
         [](TextSafetyTest& t) { return t.profileOnDisk("p"); }},
    };
}

// A GBK text with a Thai letter typed: OK to UTF-8, then the write fails. With the letter deleted again
// the next save writes GBK without a question: the switch never took effect. Only a save that succeeded
// makes the text UTF-8, which the save after it keeps without asking.
TEST_F(TextSafetyTest, TheSwitchToUtf8TakesEffectOnlyWithASaveThatSucceeded) {
    const Text gbk = "# 中文\r\n";
    const WideText shown = L"# 中文\r\n", thai = L"# 中文\r\nก", more = L"# 中文\r\nกข";
    for (const SaveRoute& route : saveRoutes()) {
        SCOPED_TRACE(route.name);
        const auto saveExpectingSuccess = [&] {
            if (route.doneBox)
                view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption,
                                   MessageResult::Ok);
            route.save(*this);
        };
        writeFileBytes(hosts(), gbk);
        writeProfile("p", gbk);
        select(0);
        load(gbk);
        route.select(*this);
        ASSERT_EQ(view.editor, shown);
        edit(thai);
        {
            const std::unique_ptr<HeldFile> held = route.breakTarget(*this);
            ASSERT_TRUE(!held || held->held());
            view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Ok)
                .expectMessage(shown::saveFailed, MessageButtons::Ok, shown::errorCaption, MessageResult::Ok);
            route.save(*this);
        }
        route.mendTarget(*this);

        type(shown);
        saveExpectingSuccess();
        EXPECT_EQ(route.saved(*this), gbk) << "GBK, asked nothing";

        type(thai);
        view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "", MessageResult::Ok);
        saveExpectingSuccess();
        type(more);
        saveExpectingSuccess();
        const Text asUtf8 = utf8(u8"# 中文\r\nกข"); // out of the macro, whose text is compiled to GBK
        EXPECT_EQ(route.saved(*this), asUtf8) << "UTF-8 once saved so, asked once";
    }
}

Text lineRefused(int line) {
    return "第" + std::to_string(line) + "行有无法保存的字符，未保存";
}

// One Backspace after an emoji (under Wine) leaves half of it. A UTF-8 or UTF-16 text holding such a
// half writes nothing, on either route, and names the line; a GBK text asks about UTF-8 first, as for any
// character it cannot hold, and after OK refuses the same.
TEST_F(TextSafetyTest, HalfACharacterIsNeverWrittenAndItsLineIsNamed) {
    struct Family {
        const char* name;
        Text bytes; // "# a\r\n# 😀 b\r\n# c" with a line break of each kind
        bool asksFirst;
    };
    const Family families[] = {
        {"UTF-8", utf8(u8"# a\r\n# 😀 b\n# c"), false},
        {"UTF-8 BOM", utf8Mark + utf8(u8"# a\r\n# 😀 b\n# c"), false},
        {"UTF-16 LE", littleMark + utf16(u"# a\r\n# 😀 b\n# c", false), false},
        {"UTF-16 BE", bigMark + utf16(u"# a\r\n# 😀 b\n# c", true), false},
        {"GBK", "# a\r\n# \xA1\xEF b\n# c", true},
    };
    const WideText halves[] = {L"# a\r\n# b\n# \xD83D", L"# a\r\n# b\n# \xDE00 c"};
    for (const Family& family : families) {
        for (const SaveRoute& route : saveRoutes()) {
            for (const WideText& half : halves) {
                SCOPED_TRACE(std::string(family.name) + ", " + route.name);
                writeFileBytes(hosts(), family.bytes);
                writeProfile("p", family.bytes);
                select(0);
                load(family.bytes);
                route.select(*this);
                edit(half);
                if (family.asksFirst)
                    view.expectMessage(shown::toUtf8Question, MessageButtons::OkCancel, "",
                                       MessageResult::Ok);
                view.expectMessage(lineRefused(3), MessageButtons::Ok, shown::errorCaption,
                                   MessageResult::Ok);
                route.save(*this);
                EXPECT_EQ(route.saved(*this), family.bytes);
                EXPECT_EQ(withoutArchive(FileIo::getAttributes(hosts())), 0) << "not marked either";
            }
        }
    }
}

// A lone half that a UTF-16 file holds itself is written back as it was while its text is unedited; once
// edited the text is refused until that line is mended, as any other half.
TEST_F(TextSafetyTest, AHalfReadFromAUtf16FileIsKeptUneditedAndNamedOnceEdited) {
    const Text bytes = littleMark + utf16(u"# a\r\n# b ", false) + "\x3D\xD8" + utf16(u"\r\n# c", false);
    writeFileBytes(hosts(), bytes);
    load(bytes);
    view.expectMessage(shown::saveDone, MessageButtons::Ok, shown::doneCaption, MessageResult::Ok);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), bytes);

    edit(view.editor + L"d");
    view.expectMessage(lineRefused(2), MessageButtons::Ok, shown::errorCaption, MessageResult::Ok);
    commands.saveToSystem();
    EXPECT_EQ(readFileBytes(hosts()), bytes);
}

// The 64-bit tests hold what the 32-bit build cannot: a limit on the texts made for the editor stands
// for its memory. A text over it is refused with the message of a file that cannot be read, and changes
// nothing else.
class TooLargeTest : public TextSafetyTest {
  protected:
    static constexpr std::size_t largest = 1000;
    void SetUp() override {
        TextSafetyTest::SetUp();
        TextMemory::seam::setLargestText(largest);
    }
    static Text lines(std::size_t size) { return Text(size - 2, 'x') + "\r\n"; }
};

TEST_F(TooLargeTest, TheSystemTextAndAProfileTooLargeToHoldAreUnreadable) {
    writeFileBytes(hosts(), lines(largest + 2));
    controller.start();
    EXPECT_EQ(view.editor, L"");
    EXPECT_EQ(controller.currentBuffer(), L"");
    view.expectMessage(shown::cannotRead + HostsPaths::systemHostsReadPath(), MessageButtons::Ok, "",
                       MessageResult::Ok);
    controller.reportStartUpRead();
    view.verifyScriptDone();

    writeProfile("big", lines(largest + 2));
    writeProfile("fits", lines(largest));
    const int big = addProfileEntry("big"), fits = addProfileEntry("fits");
    select(fits);
    EXPECT_EQ(view.editor.size(), largest);
    EXPECT_TRUE(view.saveProfileEnabled);
    view.expectMessage(shown::cannotRead + profilePath("big"), MessageButtons::Ok, "", MessageResult::Ok);
    select(big);
    EXPECT_EQ(view.editor, L"");
    EXPECT_FALSE(view.saveProfileEnabled) << "the empty editor is not the profile's text";
}

// By the menu and by a drop, replacing and appending; a drop list that names one file many times is too
// large together although each of its files fits.
TEST_F(TooLargeTest, AnImportTooLargeToHoldIsUnreadableAndChangesNothing) {
    const Text big = run / "big.txt", half = run / "half.txt";
    writeFileBytes(big, lines(largest + 2));
    writeFileBytes(half, lines(largest / 2));
    load("# kept");
    for (const MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
        view.expectChooser(big)
            .expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", answer)
            .expectMessage(shown::cannotRead + big, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importIntoEditor();
        view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", answer)
            .expectMessage(shown::cannotRead + big, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importDroppedFiles({half, big});
        view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", answer)
            .expectMessage(shown::cannotRead + half, MessageButtons::Ok, "", MessageResult::Ok);
        commands.importDroppedFiles({half, half, half});
        EXPECT_EQ(view.editor, L"# kept");
    }
    view.expectMessage(shown::appendQuestion, MessageButtons::YesNoCancel, "", MessageResult::No);
    commands.importDroppedFiles({half});
    EXPECT_EQ(view.editor.size(), largest / 2) << "one of them fits";
}

// Memory short when "当前" is shown again: the editor keeps what it shows and the Current buffer is not
// lost, nor replaced by that text.
TEST_F(TextSafetyTest, TheCurrentBufferSurvivesATextThatCannotBeShownAgain) {
    load("# system\r\n");
    select(1);
    TextMemory::seam::setLargestText(5);
    view.expectMessage("内存不足，操作未完成", MessageButtons::Ok, "", MessageResult::Ok);
    select(0);
    EXPECT_EQ(view.editor, wide(BuiltinTexts::adBlockPreset()));
    TextMemory::seam::setLargestText(0);
    select(1);
    select(0);
    EXPECT_EQ(view.editor, L"# system\r\n");
}

} // namespace
