// The real Quillane.exe under faults and hostile input: a save killed midway, locked and missing places,
// hostile profile names, hostile files and drops, and a very large profile folder.
#include "core/Clock.h"
#include "core/FileIo.h"
#include "core/Handles.h"
#include "core/HostsPaths.h"
#include "tests/support/FileState.h"
#include "tests/support/TempFolder.h"
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/FileListData.h"
#include "tests/e2e/driver/RunFixture.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace driver;

const Text current = "当前";
const Text preset = "广告屏蔽+谷歌加速";

std::vector<Text> filesIn(const Text& folder) {
    std::vector<Text> names;
    FileIo::listFiles(folder + "\\*", [&](const Text& name) { names.push_back(name); });
    return names;
}

Text hostsText(const char* pattern, std::size_t size) {
    Text text;
    char line[96];
    for (int i = 0; text.size() < size; ++i) {
        std::snprintf(line, sizeof line, pattern, i % 250 + 1, i);
        text += line;
    }
    return text;
}

Text hex(const Text& bytes) {
    Text out;
    char pair[4];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", byte);
        out += pair;
    }
    return out;
}

std::wstring wide(const Text& text) {
    std::wstring out(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    out.pop_back();
    return out;
}

class Faults : public RunFixture {
  protected:
    Faults() : RunFixture("faults") {}

    void expectNoProfileFolderCanBeMade();

    std::size_t editorLength() const {
        return static_cast<std::size_t>(SendMessageA(editor, WM_GETTEXTLENGTH, 0, 0));
    }

    // Starts 新建 from the context menu and answers its prompt with `name`.
    void newProfileNamed(const Text& name) {
        const RECT first = listEntryRect(list, 0);
        HWND popup = openContextMenu(list, POINT{first.left + 10, first.top + 3});
        ASSERT_TRUE(popup);
        chooseFromContextMenu(popup, 1);
        HWND prompt = waitForPrompt(processId());
        ASSERT_TRUE(prompt);
        setEditText(GetDlgItem(prompt, PromptId::input), name);
        answer(prompt, IDOK);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(prompt); }));
    }

    // Runs 导入到自定hosts表 with `source` and `name`, and hands back the box that ends it.
    std::optional<Box> importIntoProfiles(const Text& source, const Text& name) {
        if (!chooseMenuItem(main, 0, 2)) return std::nullopt;
        HWND open = waitForOpenDialog(processId());
        if (!open) return std::nullopt;
        setEditText(openDialogFileNameBox(open), source);
        answer(open, IDOK);
        HWND prompt = waitForPrompt(processId());
        if (!prompt) return std::nullopt;
        setEditText(GetDlgItem(prompt, PromptId::input), name);
        answer(prompt, IDOK);
        return answerNextBox(processId(), IDOK);
    }
};

// --- A save killed at any moment leaves the old or the new content, and at most the one temporary file.

TEST_F(Faults, SaveKilledAtRandomMomentsLeavesTheOldOrTheNewContentWhole) {
    // Quillane reads the hosts file under %SystemRoot% and saves the one under %windir%. With the two
    // apart, the editor starts with the new text and the target holds the old one, with no second text
    // to load into the editor on every run (the edit control takes seconds per megabyte under Wine).
    constexpr std::size_t megabytes = 3;
    const Text oldText = hostsText("127.0.0.%d old-host-%07d.example\r\n", megabytes << 20);
    const Text newText = hostsText("10.20.%d.9 new-%07d.example.org\r\n", (megabytes << 20) + 4321);
    systemHosts.write(newText);
    prepare();
    const Text target = savedHostsPath();
    const Text temporary = FileIo::writeTemporaryPath(target);
    writeFileBytes(target, oldText);

    // Starts with the new text in the editor, ready to save.
    const auto startReady = [&] {
        launch();
        ASSERT_TRUE(waitUntil([&] { return editorLength() == newText.size(); }, 120000));
    };
    double started = 0;
    const auto elapsedMs = [&] { return (secondsNow() - started) * 1000.0; };

    // One whole save first, to measure the window from the press to the box.
    startReady();
    ASSERT_FALSE(HasFailure());
    started = secondsNow();
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    std::optional<Box> box = waitForMessageBox(processId(), 30000);
    const double saveWindowMs = elapsedMs();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->text, "保存完成");
    answer(box->window, IDOK);
    ASSERT_EQ(readFileBytes(target), newText);
    ASSERT_EQ(program->waitForExit(0), std::nullopt);
    program.reset();
    figure("save window (press to box): %.1f ms", saveWindowMs);

    // The leftovers of one kill stay for the next run, so later saves meet them as a user's would.
    constexpr int runs = 50;
    int before = 0, during = 0, after = 0;
    const DWORD killsStarted = GetTickCount();
    std::mt19937 random(20261215);
    for (int run = 0; run < runs; ++run) {
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (readFileBytes(target) != oldText) writeFileBytes(target, oldText);
        startReady();
        ASSERT_FALSE(HasFailure()) << "run " << run;
        // Moments spread evenly over the window (and a little past the box), each jittered within its slot.
        const double slot = saveWindowMs * 1.1 / runs;
        const double moment = slot * (run + std::uniform_real_distribution<double>(0, 1)(random));
        started = secondsNow();
        PostMessageA(saveSystem, BM_CLICK, 0, 0);
        while (elapsedMs() < moment) {
        }
        ASSERT_TRUE(program->kill(9)) << "run " << run;
        program.reset();

        const Text content = readFileBytes(target);
        const bool temporaryLeft = fileExists(temporary);
        const std::vector<Text> left = filesIn(etc());
        EXPECT_LE(left.size(), 2u) << "run " << run << ": only the target and the one temporary file";
        for (const Text& name : left)
            EXPECT_TRUE(name == "hosts" || name == "hosts.~saving") << "run " << run << ": " << name;
        if (content == newText) {
            ++after;
            EXPECT_FALSE(temporaryLeft) << "run " << run;
        } else if (content == oldText) {
            ++(temporaryLeft ? during : before);
        } else {
            ADD_FAILURE() << "run " << run << " at " << moment << " ms: the target holds " << content.size()
                          << " bytes, neither the old nor the new content";
        }
    }
    figure("kills: %d before the replace (old, no temporary file), %d during (old, temporary file), "
           "%d after (new)",
           before, during, after);
    EXPECT_EQ(before + during + after, runs);
    figure("%d kills on %zu MB texts in %.0f s", runs, megabytes, (GetTickCount() - killsStarted) / 1000.0);

    // The next successful save completes over whatever the last kill left.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    writeFileBytes(target, oldText);
    if (!fileExists(temporary)) writeFileBytes(temporary, "leftover of a killed save");
    startReady();
    ASSERT_FALSE(HasFailure());
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    box = answerNextBox(processId(), IDOK, 30000);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "保存完成");
    EXPECT_EQ(readFileBytes(target), newText);
    EXPECT_EQ(filesIn(etc()), std::vector<Text>{"hosts"});
    EXPECT_EQ(readFileBytes(SystemHostsGuard::path()), newText) << "the load path is never written";
}

// --- Locked places.

TEST_F(Faults, ALockedHostsFileFailsTheSaveClearlyAndStaysIntactAndMarked) {
    systemHosts.write("1.1.1.1 loaded");
    prepare();
    const Text target = savedHostsPath();
    writeFileBytes(target, "2.2.2.2 on disk");
    launch();
    {
        HeldFile lock(target);
        ASSERT_TRUE(lock.held());
        PostMessageA(saveSystem, BM_CLICK, 0, 0);
        const std::optional<Box> box = waitForMessageBox(processId());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, "保存失败");
        EXPECT_EQ(box->caption, "错误");
        answer(box->window, IDOK);
        EXPECT_TRUE(waitUntil([&] { return (FileIo::getAttributes(target) & ~0x20) == 4; }))
            << "marked System after the box";
    }
    EXPECT_EQ(readFileBytes(target), "2.2.2.2 on disk");
    EXPECT_EQ(filesIn(etc()), std::vector<Text>{"hosts"});
}

// A profile that cannot be written says so, and the edit stays to be saved again; a success is silent.
TEST_F(Faults, AProfileThatCannotBeWrittenFailsTheSaveWithABoxAndKeepsTheEdit) {
    systemHosts.write("");
    prepare();
    addProfile("work", "3.3.3.3 kept");
    launch();
    ASSERT_TRUE(waitForEntries(3));
    clickListEntry(list, 2);
    ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == "3.3.3.3 kept"; }));
    SendMessageA(manualEdit, BM_CLICK, 0, 0);
    setEditText(editor, "4.4.4.4 edited");
    const Text profile = runFolder + "\\diy\\work";
    const auto saveFails = [&] {
        PostMessageA(saveProfile, BM_CLICK, 0, 0);
        const std::optional<Box> box = answerNextBox(processId(), IDOK);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, "保存失败");
        EXPECT_EQ(box->caption, "错误");
    };
    {
        HeldFile lock(profile);
        ASSERT_TRUE(lock.held());
        // Held until the failure is reported: the writer waits out brief locks first.
        saveFails();
    }
    EXPECT_EQ(readFileBytes(profile), "3.3.3.3 kept");
    ASSERT_TRUE(SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_READONLY));
    saveFails();
    ASSERT_TRUE(SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(readFileBytes(profile), "3.3.3.3 kept");
    EXPECT_EQ(filesIn(runFolder + "\\diy"), std::vector<Text>{"work"});
    EXPECT_EQ(editTextOf(editor), "4.4.4.4 edited") << "the edit is still there to save again";
    EXPECT_TRUE(clickAndWait(saveProfile)) << "a box came up for a save that worked";
    EXPECT_EQ(readFileBytes(profile), "4.4.4.4 edited");
}

// A file that is there but cannot be read is no empty text: the user is told, once the window is up, and
// the empty editor cannot be saved over the profile it stands for until that has been read.
TEST_F(Faults, AnUnreadableHostsFileOrProfileIsReportedAndAProfileIsNotSavedOver) {
    systemHosts.write("9.9.9.9 locked away");
    prepare();
    addProfile("work", "3.3.3.3 kept");
    {
        HeldFile lock(SystemHostsGuard::path());
        ASSERT_TRUE(lock.held());
        launch();
        const std::optional<Box> box = waitForMessageBox(processId());
        ASSERT_TRUE(box);
        EXPECT_TRUE(IsWindowVisible(main)) << "reported before the window showed";
        EXPECT_EQ(box->text, "无法读取文件：" + SystemHostsGuard::path());
        answer(box->window, IDOK);
    }
    EXPECT_EQ(editTextOf(editor), "");
    EXPECT_TRUE(noMessageBoxFor(processId(), 300)) << "reported twice";

    ASSERT_TRUE(waitForEntries(3));
    const Text profile = runFolder + "\\diy\\work";
    {
        HeldFile lock(profile);
        ASSERT_TRUE(lock.held());
        clickListEntry(list, 2);
        const std::optional<Box> box = answerNextBox(processId(), IDOK);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, "无法读取文件：" + profile);
        EXPECT_EQ(editTextOf(editor), "");
        EXPECT_FALSE(IsWindowEnabled(saveProfile));
    }
    clickListEntry(list, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindowEnabled(saveProfile); }));
    clickListEntry(list, 2);
    EXPECT_TRUE(
        waitUntil([&] { return editTextOf(editor) == "3.3.3.3 kept" && IsWindowEnabled(saveProfile); }));
    EXPECT_EQ(readFileBytes(profile), "3.3.3.3 kept");
}

// --- Missing places.

TEST_F(Faults, WithoutAnEtcFolderTheSaveFailsAndCreatesNothing) {
    systemHosts.write("5.5.5.5 loaded");
    prepare();
    ASSERT_TRUE(RemoveDirectoryA(etc().c_str()));
    const Snapshot beforeSave = snapshot(folder.path());
    launch();
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    const std::optional<Box> box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "保存失败");
    EXPECT_EQ(box->caption, "错误");
    EXPECT_TRUE(noMessageBoxFor(processId(), 300));
    EXPECT_EQ(snapshot(folder.path()), beforeSave);
    EXPECT_EQ(readFileBytes(SystemHostsGuard::path()), "5.5.5.5 loaded");
}

TEST_F(Faults, LoadsFromSystemRootAndSavesToWindirWhenTheyDiffer) {
    systemHosts.write("6.6.6.6 from systemroot");
    prepare();
    writeFileBytes(savedHostsPath(), "7.7.7.7 under windir");
    launch();
    EXPECT_EQ(editTextOf(editor), "6.6.6.6 from systemroot");
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    const std::optional<Box> box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "保存完成");
    EXPECT_EQ(readFileBytes(savedHostsPath()), "6.6.6.6 from systemroot");
    EXPECT_EQ(readFileBytes(SystemHostsGuard::path()), "6.6.6.6 from systemroot");
    EXPECT_EQ(filesIn(etc()), std::vector<Text>{"hosts"});
}

// Where no profile folder can be made, 新建 and the import say so and 新建 lists nothing; the run folder
// and everything around it stay as they were.
void Faults::expectNoProfileFolderCanBeMade() {
    const Text source = folder / "source.txt";
    writeFileBytes(source, "8.8.8.8 import");
    const Snapshot aroundBefore = snapshot(folder.path());
    const Snapshot runBefore = snapshot(runFolder);
    launch();

    newProfileNamed("p");
    ASSERT_FALSE(HasFailure());
    const std::optional<Box> refused = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "新建失败");
    EXPECT_EQ(listEntries(list), (std::vector<Text>{current, preset}));

    const std::optional<Box> box = importIntoProfiles(source, "q");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "导入失败 请手动在本软件目录下创建 diy 为名的文件夹");
    EXPECT_EQ(snapshot(folder.path()), aroundBefore);
    EXPECT_EQ(snapshot(runFolder), runBefore);
}

TEST_F(Faults, AReadOnlyRunFolderWithoutAProfileFolderRefusesCreatesAndImports) {
    // Made by the test's set-up outside Wine (an immutable folder holding a copy of the exe), since Wine
    // running as root does not enforce the read-only attribute.
    const Text given = HostsPaths::environmentValue("QUILLANE_READONLY_RUN");
    if (given.empty() || !fileExists(given + "\\Quillane.exe"))
        GTEST_SKIP() << "no read-only run folder was made for this run";
    systemHosts.write("");
    prepare();
    runFolder = given;
    exe = runFolder + "\\Quillane.exe";
    ASSERT_FALSE(CreateDirectoryA((runFolder + "\\probe").c_str(), nullptr))
        << "the run folder takes new folders";
    ASSERT_FALSE(fileExists(runFolder + "\\diy"));
    expectNoProfileFolderCanBeMade();
}

TEST_F(Faults, AFileNamedDiyInTheRunFolderRefusesCreatesAndImports) {
    systemHosts.write("");
    prepare();
    writeFileBytes(runFolder + "\\diy", "not a folder");
    expectNoProfileFolderCanBeMade();
    EXPECT_EQ(readFileBytes(runFolder + "\\diy"), "not a folder");
}

// Every profile that can be read can be saved, up to the longest path the ANSI calls take; a file named
// as a save's temporary file in other letter case is no profile, and a save of its profile leaves none.
TEST_F(Faults, ProfilesAtTheLongestPathsSaveAndATemporaryLookalikeIsNotListed) {
    systemHosts.write("");
    prepare();
    const Text diy = runFolder + "\\diy\\";
    std::vector<Text> names{"x"};
    for (std::size_t length : {252u, 259u})
        names.push_back(Text(length - diy.size(), 'L'));
    for (const Text& name : names)
        addProfile(name, "old " + std::to_string(name.size()));
    addProfile("x.~SAVING", "a killed save's leftover");
    launch();
    ASSERT_TRUE(waitForEntries(2 + names.size()));
    std::vector<Text> entries = listEntries(list);
    std::sort(entries.begin() + 2, entries.end());
    std::vector<Text> expected{current, preset};
    expected.insert(expected.end(), names.begin(), names.end());
    std::sort(expected.begin() + 2, expected.end());
    ASSERT_EQ(entries, expected);

    SendMessageA(manualEdit, BM_CLICK, 0, 0);
    const std::vector<Text> shown = listEntries(list);
    for (const Text& name : names) {
        SCOPED_TRACE("profile path of " + std::to_string(diy.size() + name.size()) + " characters");
        const int index = static_cast<int>(std::find(shown.begin(), shown.end(), name) - shown.begin());
        clickListEntry(list, index);
        ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == "old " + std::to_string(name.size()); }));
        setEditText(editor, "new " + std::to_string(name.size()));
        EXPECT_TRUE(clickAndWait(saveProfile)) << "a box came up";
        EXPECT_EQ(readFileBytes(diy + name), "new " + std::to_string(name.size()));
    }
    std::vector<Text> files = filesIn(runFolder + "\\diy");
    std::sort(files.begin(), files.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(files, names);
}

// --- Hostile names, through the window, for 新建 and 导入到自定hosts表.

TEST_F(Faults, HostileNamesAreRefusedOrStayInsideTheProfileFolder) {
    enum Expect { Refused, Accepted, TooLong };
    const Text longName(300, 'n');
    const std::vector<std::pair<Text, Expect>> names = {
        {"..\\x", Refused},     {"a\\b", Refused},       {"C:x", Refused},    {"x:stream", Refused},
        {"CON", Refused},       {"nul.txt", Refused},    {"COM1", Refused},   {longName, TooLong},
        {"\x81\x5C", Accepted}, {"x\x81\x5C", Accepted}, {" lead", Accepted}, {"trail ", Accepted},
    };
    systemHosts.write("");
    prepare();
    addProfile("seed", "seed");
    const Text source = folder / "source.txt";
    writeFileBytes(source, "9.9.9.9 imported");
    const Snapshot outside = snapshot(folder.path(), "\\run\\diy");
    const Snapshot windirBefore = snapshot(windir);
    launch();
    ASSERT_TRUE(waitForEntries(3));

    std::size_t entries = 3, files = 1;
    for (const auto& [name, expect] : names) {
        SCOPED_TRACE("new profile named [" + name + "]");
        newProfileNamed(name);
        ASSERT_FALSE(HasFailure());
        Box box;
        ASSERT_TRUE(waitUntil([&] {
            if (HWND b = findWindowOf(processId(), "#32770",
                                      [](HWND w) { return GetDlgItem(w, 0xFFFF) != nullptr; }))
                box = {b, windowTextOf(GetDlgItem(b, 0xFFFF)), windowTextOf(b)};
            return box.window || listCount() > entries;
        }));
        if (expect != Accepted) {
            ASSERT_TRUE(box.window);
            EXPECT_EQ(box.text, expect == Refused ? "不允许的名称" : "新建失败");
            answer(box.window, IDOK);
            ASSERT_TRUE(waitUntil([&] { return !IsWindow(box.window); }));
            EXPECT_EQ(listCount(), entries);
        } else {
            EXPECT_FALSE(box.window) << box.text;
            ASSERT_TRUE(waitForEntries(++entries));
            EXPECT_EQ(listEntries(list).back(), name);
            EXPECT_TRUE(fileExists(runFolder + "\\diy\\" + name));
            ++files;
        }
    }
    EXPECT_EQ(filesIn(runFolder + "\\diy").size(), files);

    for (const auto& [name, expect] : names) {
        SCOPED_TRACE("import named [" + name + "]");
        const std::optional<Box> box = importIntoProfiles(source, name);
        ASSERT_TRUE(box);
        if (expect == Refused) {
            EXPECT_EQ(box->text, "不允许的名称");
        } else if (expect == TooLong) {
            EXPECT_EQ(box->text, "导入失败 请手动在本软件目录下创建 diy 为名的文件夹");
        } else {
            EXPECT_EQ(box->text, "导入成功 重启本程序生效!");
            EXPECT_EQ(readFileBytes(runFolder + "\\diy\\" + name), "9.9.9.9 imported");
        }
    }
    EXPECT_EQ(filesIn(runFolder + "\\diy").size(), files);
    EXPECT_EQ(readFileBytes(runFolder + "\\diy\\seed"), "seed");
    EXPECT_EQ(snapshot(folder.path(), "\\run\\diy"), outside);
    EXPECT_EQ(snapshot(windir), windirBefore);
}

// --- Hostile files and drops.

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
        EXPECT_EQ(boxes[0].text, "追加到编辑框尾部么??");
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
        EXPECT_EQ(box->text, "无法读取文件：" + unreadable);
        EXPECT_EQ(editTextOf(editor), "keep me");
    }
    // A failure anywhere in a list of files imports none of them.
    box = dropReplacing({zeros, locked});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "无法读取文件：" + locked);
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

// Fifty megabytes: copied whole into the profile folder, and shown whole in the editor. The edit control
// takes minutes to wrap a text this size under Wine, so the waits are long.
TEST_F(Faults, AFiftyMegabyteFileImportsWhole) {
    systemHosts.write("start");
    prepare();
    const Text big = folder / "big.txt";
    const Text bigText = hostsText("192.168.%d.1 big-%08d.example.net\r\n", 50 * 1024 * 1024);
    writeFileBytes(big, bigText);
    launch();

    const std::optional<Box> imported = importIntoProfiles(big, "big");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->text, "导入成功 重启本程序生效!");
    EXPECT_TRUE(readFileBytes(runFolder + "\\diy\\big") == bigText);

    const DWORD started = GetTickCount();
    ASSERT_TRUE(chooseMenuItem(main, 0, 1)); // 导入hosts
    HWND open = waitForOpenDialog(processId());
    ASSERT_TRUE(open);
    setEditText(openDialogFileNameBox(open), big);
    answer(open, IDOK);
    const std::optional<Box> question = answerNextBox(processId(), IDNO);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, "追加到编辑框尾部么??");
    EXPECT_TRUE(waitUntil([&] { return editorLength() == bigText.size(); }, 1200000)) << editorLength();
    figure("a 50 MB file shown in the editor %.0f s after the answer", (GetTickCount() - started) / 1000.0);
    EXPECT_TRUE(editTextOf(editor) == bigText);
    EXPECT_TRUE(noMessageBoxFor(processId(), 300));
}

// --- Ten thousand profiles.

TEST_F(Faults, TenThousandProfilesAreListedInFileSystemOrderWhileTheWindowAnswers) {
    systemHosts.write("");
    prepare();
    CreateDirectoryA((runFolder + "\\diy").c_str(), nullptr);
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        const Text path =
            runFolder + "\\diy\\p" + std::to_string(random() % 100000000) + "-" + std::to_string(i);
        ASSERT_TRUE(UniqueHandle(
            CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)))
            << path;
    }
    std::vector<Text> expected{current, preset};
    for (const Text& name : filesIn(runFolder + "\\diy"))
        expected.push_back(name);
    ASSERT_EQ(expected.size(), 10002u);

    launch();
    int pingsDuringListing = 0;
    DWORD slowestPing = 0;
    while (listCount() < expected.size()) {
        const DWORD before = GetTickCount();
        DWORD_PTR result = 0;
        // A bound for a window that hangs, far above a slow answer; the figure below shows the slowest.
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 30000, &result))
            << "the window did not answer while " << listCount() << " entries were listed";
        slowestPing = std::max(slowestPing, GetTickCount() - before);
        ++pingsDuringListing;
        ASSERT_LT(pingsDuringListing, 100000) << "the listing stalls at " << listCount();
        Sleep(20);
    }
    figure("%d pings answered during the listing, the slowest in %lu ms", pingsDuringListing, slowestPing);
    EXPECT_EQ(listEntries(list), expected);
    program.reset();

    // Closing while the listing is still under way ends cleanly: the worker is busy appending.
    launch();
    ASSERT_TRUE(waitUntil([&] { return listCount() >= 100; }, 30000));
    const std::size_t listedAtClose = listCount();
    PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_LT(listedAtClose, expected.size()) << "the listing ended before the close";
    EXPECT_TRUE(answerNextBox(processId(), IDNO)); // the close-time offer
    EXPECT_EQ(program->waitForExit(20000), std::optional<DWORD>(0));
    figure("closed with %zu of %zu entries listed", listedAtClose, expected.size());
}

} // namespace
