// Subscribed lists in the real program, with the lists served on the loopback address by the test itself,
// and the program run from a command line as a scheduler runs it.
#include "tests/e2e/driver/Driver.h"
#include "tests/e2e/driver/RunFixture.h"
#include "tests/e2e/driver/Screenshot.h"
#include "tests/support/LoopbackHttpServer.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace driver;

// Drives subscriptions through the window's context menu and through command-line runs, with the
// lists coming from a server inside the test. A subscription is an ordinary profile file whose
// first line is this head followed by the list's address, and the list itself comes after it.
// Tests put profiles and served paths in place, act through the fixture's helpers, then compare
// the message boxes, exit codes and file bytes. Profiles that must be listed at start-up have to
// be added before the launch.
const Text subscriptionHead = "# 订阅 ";
// The context menu's items, after 删除 and 新建.
constexpr int subscribeItem = 2, updateItem = 3;

class Lists : public RunFixture {
  protected:
    Lists() : RunFixture("lists-e2e") {}
    // Prepares the run folder without launching, so that a test can still add profiles, or use the
    // command line with no window open.
    void SetUp() override { prepare(); }

    Text address(const Text& path) const { return server.base() + path; }
    Text profile(const Text& name) const { return readFileBytes(runFolder + "\\diy\\" + name); }
    bool profileExists(const Text& name) const { return fileExists(runFolder + "\\diy\\" + name); }

    // Chooses an item of the list's context menu, opened on the selected entry.
    void chooseFromProfileMenu(int item) {
        // With nothing selected the index is negative and is raised to 0, so the menu opens on the
        // first entry.
        const RECT entry = listEntryRect(list, std::max(0, listSelection(list)));
        HWND popup = openContextMenu(list, POINT{entry.left + 10, entry.top + 3});
        ASSERT_TRUE(popup);
        chooseFromContextMenu(popup, item);
    }
    // Answers one prompt. The caption is checked first, so that prompts coming in the wrong order
    // are noticed.
    void answerPrompt(const Text& caption, const Text& typed) {
        HWND prompt = waitForPrompt(processId());
        ASSERT_TRUE(prompt);
        EXPECT_EQ(windowTextOf(prompt), caption);
        setEditText(GetDlgItem(prompt, PromptId::input), typed);
        answer(prompt, IDOK);
        // Gone before the next prompt is looked for.
        ASSERT_TRUE(waitUntil([prompt] { return !IsWindow(prompt); }));
    }
    // The program asks for the address first and the name second. This returns once both prompts
    // are closed, without waiting for the download, so callers wait for the new entry or a box
    // themselves.
    void subscribe(const Text& addressTyped, const Text& name) {
        chooseFromProfileMenu(subscribeItem);
        answerPrompt("订阅", addressTyped);
        answerPrompt("hosts名", name);
    }
    // A subscription profile to `path`, listed at start-up and selected.
    void startWithSubscription(const Text& name, const Text& path, const Text& list) {
        // The head line ends in CRLF here, and the tests compare the file byte for byte, so their
        // expected texts must use the same ending.
        addProfile(name, subscriptionHead + address(path) + "\r\n" + list);
        launch();
        ASSERT_TRUE(waitForEntries(3));
        // Entries 0 and 1 are built in, so the only added profile is entry 2. The parameter hides
        // the fixture's list window, hence this->list.
        clickListEntry(this->list, 2);
        ASSERT_TRUE(waitUntil([&] { return listSelection(this->list) == 2; }));
    }
    // The run folder's copy of the program from a command line, saving to the throw-away Windows folder.
    CommandRun runCommand(const Text& arguments) { return runToEnd(exe, {{"windir", windir}}, arguments); }

    LoopbackHttpServer server;
};

TEST_F(Lists, SubscribingMakesAProfileOfTheListAsPublished) {
    const Text list = "# as published, LF lines\n0.0.0.0 ads.example\n0.0.0.0 track.example\n";
    server.serve("/hosts", list);
    launch();
    subscribe(address("/hosts"), "ads");
    ASSERT_TRUE(waitForEntries(3));
    EXPECT_EQ(listEntries(this->list)[2], "ads");
    // The list has LF lines, and the head line put before it is expected to end in LF as well, not
    // CRLF.
    EXPECT_EQ(profile("ads"), subscriptionHead + address("/hosts") + "\n" + list);
    EXPECT_EQ(windowTextOf(findControl(main, ControlId::profileGroup)), "自定hosts表");
    // The new profile is entry 2, yet the selection is still on entry 0.
    EXPECT_EQ(listSelection(this->list), 0) << "the selection stays";
}

TEST_F(Lists, TheUpdateSummaryNamesARedirectAndOnlyOkReplacesTheProfile) {
    const Text before = "0.0.0.0 ads.example\r\n";
    const Text after = "0.0.0.0 ads.example\r\n0.0.0.0 more.example\r\n203.0.113.7 bank.example\r\n";
    startWithSubscription("ads", "/hosts", before);
    server.serve("/hosts", after);
    // The head line stays the same through the update; only the text after it changes from before
    // to after.
    const Text file = subscriptionHead + address("/hosts") + "\r\n";

    chooseFromProfileMenu(updateItem);
    std::optional<Box> box = waitForMessageBox(processId());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "更新");
    EXPECT_EQ(box->text, "\"ads\"的新列表：增加 2 行，删除 0 行\r\n以下条目把域名指向其他地址：\r\n"
                         "203.0.113.7 bank.example\r\n\r\n确定替换吗?");
    // Taken while the box is still open, so it has to come before the answer.
    Screenshot(GetDesktopWindow()).save("update-summary.bmp");
    figure("update summary screenshot: artifacts\\update-summary.bmp");
    answer(box->window, IDCANCEL);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box->window); }));
    // A cancelled update ends silently: no further box, and the file keeps its old list.
    EXPECT_TRUE(noMessageBoxFor(processId(), 200));
    EXPECT_EQ(profile("ads"), file + before);

    // The cancelled update left the old list in place, so asking again brings up the same
    // question, this time answered with OK.
    chooseFromProfileMenu(updateItem);
    box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "更新");
    // The box closes before the file is sure to be written, so the content is waited for.
    ASSERT_TRUE(waitUntil([&] { return profile("ads") == file + after; })) << profile("ads");
    // The profile shown is shown anew.
    ASSERT_TRUE(waitUntil([&] { return editTextOf(editor) == file + after; })) << editTextOf(editor);
}

TEST_F(Lists, AFailedOrRefusedDownloadIsReportedAndWritesNothing) {
    server.serve("/page", "<html><body>Moved</body></html>");
    // Announces 67,108,865 bytes, one more than 64 MB, though the body given is a single short
    // line. The test thus reaches the limit without sending a large text.
    server.serveAnnouncing("/huge", "0.0.0.0 a.example\n", (std::uint64_t{64} << 20) + 1);
    const Text list = "0.0.0.0 a.example\r\n";
    // Nothing is served at /missing, which gives the 404 expected below, both for a new
    // subscription and for the update.
    startWithSubscription("old", "/missing", list);
    struct Case {
        Text path, message;
    };
    const Case cases[] = {
        {"/missing", "下载失败：服务器返回 404"},
        {"/huge", "列表超过64MB，已拒绝"},
        {"/page", "下载的内容不是hosts格式，已拒绝"},
    };
    for (const Case& c : cases) {
        // The same name serves for each case, since a refused download must not leave a profile
        // behind.
        subscribe(address(c.path), "new");
        std::optional<Box> box = answerNextBox(processId(), IDOK);
        ASSERT_TRUE(box) << c.path;
        EXPECT_EQ(box->caption, "错误");
        EXPECT_EQ(box->text, c.message);
        EXPECT_FALSE(profileExists("new")) << c.path;
    }
    // An update that fails leaves the profile as it was.
    chooseFromProfileMenu(updateItem);
    std::optional<Box> box = answerNextBox(processId(), IDOK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "下载失败：服务器返回 404");
    EXPECT_EQ(profile("old"), subscriptionHead + address("/missing") + "\r\n" + list);
    // Still the two built-in entries and "old": the refused subscriptions added no entry.
    EXPECT_EQ(listEntries(this->list).size(), 3u);
}

TEST_F(Lists, TheCommandLineAppliesUpdatesAndRefusesWithItsExitCodes) {
    const Text office = "10.0.0.5 intranet.example\r\n";
    addProfile("office", office);
    const Text subscribed = subscriptionHead + address("/hosts") + "\r\n0.0.0.0 ads.example\r\n";
    addProfile("ads", subscribed);
    // Nothing is expected to answer at this address, so the update fails with exit code 6 and not
    // with a refusal of the content.
    addProfile("dead", subscriptionHead + LoopbackHttpServer::deadBase() + "/hosts\r\n0.0.0.0 a.example\r\n");
    CreateDirectoryA((runFolder + "\\diy\\folder").c_str(), nullptr); // a profile that cannot be read
    server.serve("/hosts", "0.0.0.0 ads.example\r\n203.0.113.7 bank.example\r\n");
    // Differs from every profile's text, so a run that should have refused but wrote the hosts
    // file is noticed.
    const Text sentinel = "127.0.0.1 untouched\r\n";
    writeFileBytes(savedHostsPath(), sentinel);

    // One run and the state expected after it. A refused update also stops the /apply on the same
    // line, so the hosts file stays as it was. Once bank.example has been accepted, a plain
    // /update ads returns 0, because the profile already holds that redirect.
    struct Case {
        Text arguments;
        DWORD exitCode;
        Text hosts; // the system hosts file afterwards
        Text ads;   // the subscription afterwards
    };
    const Text updated =
        subscriptionHead + address("/hosts") + "\r\n0.0.0.0 ads.example\r\n203.0.113.7 bank.example\r\n";
    // In order: each starts from what the ones before left.
    const Case cases[] = {
        {"/bogus", 2, sentinel, subscribed},
        {"/apply", 2, sentinel, subscribed},
        {"/apply missing", 3, sentinel, subscribed},
        {"/apply folder", 4, sentinel, subscribed},
        {"/update dead", 6, sentinel, subscribed},
        {"/update office", 3, sentinel, subscribed},
        {"/update ads", 7, sentinel, subscribed},
        {"/update ads /apply office", 7, sentinel, subscribed},
        {"/apply office", 0, office, subscribed},
        {"/update ads /accept-redirects /apply ads", 0, updated, updated},
        {"/update ads", 0, updated, updated},
    };
    const auto report = [](const Text& arguments, const CommandRun& run) {
        figure("Quillane.exe %s -> exit %lu: %s", arguments.c_str(),
               static_cast<unsigned long>(*run.exitCode),
               run.output.substr(0, run.output.find("\r\n")).c_str());
    };
    for (const Case& c : cases) {
        const CommandRun run = runCommand(c.arguments);
        // The exit code is optional and is read below and in report, so a run without one must
        // stop the test here.
        ASSERT_TRUE(run.exitCode) << c.arguments;
        EXPECT_EQ(*run.exitCode, c.exitCode) << c.arguments << ": " << run.output;
        EXPECT_EQ(readFileBytes(savedHostsPath()), c.hosts) << c.arguments;
        EXPECT_EQ(profile("ads"), c.ads) << c.arguments;
        // One line, saying what was done or why not.
        EXPECT_EQ(run.output.find("\r\n"), run.output.size() - 2) << c.arguments << ": " << run.output;
        report(c.arguments, run);
    }
    // A system hosts file that cannot be written: a folder stands in its place.
    ASSERT_TRUE(DeleteFileA(savedHostsPath().c_str()));
    // The file has to be deleted first, because a folder cannot be created under a name in use.
    ASSERT_TRUE(CreateDirectoryA(savedHostsPath().c_str(), nullptr));
    const CommandRun failed = runCommand("/apply office");
    ASSERT_TRUE(failed.exitCode);
    EXPECT_EQ(*failed.exitCode, 5u) << failed.output;
    report("/apply office (the hosts file a folder)", failed);
    // The last run to replace a different hosts text was the one applying ads, and the file held
    // office until then.
    EXPECT_EQ(profile("保存前的系统hosts"), office)
        << "the replaced text is kept, as a save from the window keeps it";
}

} // namespace
