// Hostile files and drops.
#include "core/FileIo.h"
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/e2e/Faults.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/support/FileListData.h"
#include "tests/support/FileState.h"
#include "tests/support/ShownTexts.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestTexts.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace driver;

class Drops : public Faults {
  protected:
    // Drops `paths` on the editor, answers the question with No (replace) and hands back the box that
    // follows it, if one does.
    std::optional<Box> dropReplacing(const std::vector<Text>& paths) {
        const std::vector<Box> boxes = dropFiles(paths, {IDNO, IDOK});
        EXPECT_LE(boxes.size(), 2u);
        if (boxes.empty()) {
            ADD_FAILURE() << "no question";
            return std::nullopt;
        }
        EXPECT_EQ(boxes[0].text, shown::appendQuestion);
        if (boxes.size() < 2) return std::nullopt;
        return boxes[1];
    }
};

TEST_F(Drops, HostileFilesImportAsTheirTextOrAreRefusedWithoutLosingTheEditor) {
    systemHosts.write("start");
    prepare();
    launch();

    const Text zeros = folder / "binary.bin";
    writeFileBytes(zeros, Text("1.1.1.1 bin\x01\x02\xFF", 14) + Text(1, '\0') + "after the zero");
    const Text utf16 = folder / "utf16.txt";
    writeFileBytes(utf16, Text("1\0.\0"
                               "2\0",
                               6)); // UTF-16LE without a byte order mark
    const Text utf16Marked = folder / "utf16 marked.txt";
    writeFileBytes(utf16Marked, Text("\xFF\xFE"
                                     "1\0.\0"
                                     "2\0",
                                     8));
    const Text aFolder = folder / "a folder";
    CreateDirectoryA(aFolder.c_str(), nullptr);
    const Text locked = folder / "locked.txt";
    writeFileBytes(locked, "locked");
    // A file whose path is longer than MAX_PATH, made through the wide functions.
    Text longPath = folder.path();
    while (longPath.size() < MAX_PATH + 20) {
        longPath += "\\" + Text(60, 'd');
        CreateDirectoryW((L"\\\\?\\" + wide(longPath)).c_str(), nullptr);
    }
    longPath += "\\long.txt";
    {
        UniqueHandle file(CreateFileW((L"\\\\?\\" + wide(longPath)).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.get(), "long", 4, &written, nullptr));
    }

    std::optional<Box> box = dropReplacing({zeros});
    EXPECT_FALSE(box);
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == Text("1.1.1.1 bin\x01\x02\xFF", 14); }));

    // UTF-16 is read as such with its byte order mark or without one: the whole text, zeros and all.
    box = dropReplacing({utf16});
    EXPECT_FALSE(box);
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == "1.2"; })) << hex(editTextOf(editor));

    setEditText(editor, "another text");
    box = dropReplacing({utf16Marked});
    EXPECT_FALSE(box);
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == "1.2"; })) << hex(editTextOf(editor));

    setEditText(editor, "keep me");
    HeldFile lock(locked);
    ASSERT_TRUE(lock.held());
    for (const Text& unreadable : {aFolder, locked, longPath}) {
        SCOPED_TRACE(unreadable);
        box = dropReplacing({unreadable});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, shown::cannotRead + unreadable);
        EXPECT_EQ(editTextOf(editor), "keep me");
    }
    // A failure anywhere in a list of files imports none of them.
    box = dropReplacing({zeros, locked});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, shown::cannotRead + locked);
    EXPECT_EQ(editTextOf(editor), "keep me");

    std::vector<Text> twenty;
    Text joined;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(folder / ("part " + std::to_string(i) + ".txt"));
        writeFileBytes(twenty.back(), "10.0.0." + std::to_string(i) + " part" + std::to_string(i));
        joined += (i ? "\r\n" : "") + readFileBytes(twenty.back());
    }
    box = dropReplacing(twenty);
    EXPECT_FALSE(box);
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == joined; })) << editTextOf(editor);
}

// Any process on the desktop can send WM_DROPFILES, and the elevated window lets it through its filter. A
// wParam that is no file list the system made, here a raw pointer to a well-formed list written into the
// program's own memory, is ignored: nothing is asked, read or freed, and the window goes on as before.
TEST_F(Drops, AForgedDropMessageChangesNothingAndTheWindowGoesOn) {
    systemHosts.write("start");
    prepare();
    launch();
    if (!dropsByMessage()) GTEST_SKIP() << "the window is an OLE target here and takes no WM_DROPFILES";
    const Text file = folder / "forged.txt";
    writeFileBytes(file, "6.6.6.6 forged");
    setEditText(editor, "keep me");
    const Snapshot before = snapshot(folder.path());

    const std::vector<Box> boxes = forgeDropMessage(main, {file});
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_TRUE(noMessageBoxFor(processId(), 300));
    EXPECT_EQ(editTextOf(editor), "keep me");
    EXPECT_EQ(snapshot(folder.path()), before);
    DWORD_PTR ignored = 0;
    EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, defaultTimeout, &ignored));
    ASSERT_FALSE(program->waitForExit(0)) << "Quillane ended";

    // A real drop afterwards is taken as usual.
    EXPECT_FALSE(dropReplacing({file}));
    EXPECT_TRUE(waitUntil([&] { return editTextOf(editor) == "6.6.6.6 forged"; })) << editTextOf(editor);
}

} // namespace
