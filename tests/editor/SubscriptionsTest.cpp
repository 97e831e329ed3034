/*
 * Drives the subscription commands against a loopback HTTP server and a scripted view, then the
 * command-line run that updates and applies the same kind of profile. A subscription is an
 * ordinary profile whose first line is a fixed head followed by the list's address; the downloaded
 * list is the rest of the file. The prompts and boxes a command will raise are queued on the view
 * first, in the order they appear, and only then is the command called. The outcome is read from
 * the view and from the files on disk.
 */
#include "core/BuiltinTexts.h"
#include "editor/CommandLineRun.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/LoopbackHttpServer.h"

#include <string>

namespace {

const Text addressPrompt = "请输入订阅地址", addressCaption = "订阅";
const Text subscriptionHead = "# 订阅 "; // GBK, as an ANSI list's profile holds it

class Subscriptions : public SystemHostsFixture {
  protected:
    Text address(const Text& path) const { return server.base() + path; }
    // A subscription profile to `path`, listed and selected as the user selects it.
    void subscribedProfile(const Text& name, const Text& path, const Text& list) {
        writeProfile(name, subscriptionHead + address(path) + "\r\n" + list);
        select(addProfileEntry(name));
    }
    // The two prompts answered; `failure` is the box the fetch ends in, when it fails.
    void subscribe(const Text& addressTyped, const Text& name, const Text& failure = Text()) {
        // The address is asked before the name, so the two answers must be queued in this order.
        view.expectPrompt(addressPrompt, addressCaption, addressTyped)
            .expectPrompt(shown::namePrompt, shown::nameCaption, name);
        // An empty `failure` queues no box: a subscription that succeeds ends without one.
        if (!failure.empty()) expectFailure(failure);
        commands.subscribe();
    }
    void expectFailure(const Text& text) {
        view.expectMessage(text, MessageButtons::Ok, "错误", MessageResult::Ok);
    }

    // GoogleTest builds a new fixture for each test, so a path served in one test is unknown in
    // the next.
    LoopbackHttpServer server;
};

TEST_F(Subscriptions, SubscribingMakesAProfileOfTheFirstLineAndTheListAsPublished) {
    load("system");
    const Text list = "# published with LF lines\n0.0.0.0 ads.example\n0.0.0.0 track.example\n";
    server.serve("/hosts", list);
    subscribe(address("/hosts"), "ads");
    EXPECT_EQ(view.downloads, std::vector<Text>{address("/hosts")});
    // The head line ends in a bare LF here, like the list published with LF lines, so the new file
    // does not mix line breaks.
    EXPECT_EQ(profileOnDisk("ads"), subscriptionHead + address("/hosts") + "\n" + list);
    EXPECT_EQ(view.entries.back(), "ads");
    // The new entry goes to the end of the list but is not selected, and the text in the editor
    // stays.
    EXPECT_EQ(view.selection, 0);
    EXPECT_EQ(view.editor, L"system");
    select(static_cast<int>(view.entries.size()) - 1);
    EXPECT_TRUE(commands.selectionIsSubscription());
}

TEST_F(Subscriptions, AnAddressOrNameThatWillNotDoIsRefusedBeforeAnythingIsFetched) {
    writeProfile("taken", "0.0.0.0 a.example\r\n");
    struct Case {
        Text address, name, message;
    };
    // Rows follow the order of the checks: first the address (empty, plain http to another host, a
    // user name before the host), then the name (empty, reserved, holding a path, already taken).
    // An empty answer is met with the prompt's own text as the message.
    const Case cases[] = {
        {"", "", addressPrompt},
        {"http://lists.example/hosts", "", "只能从https地址下载列表"},
        {"https://user@lists.example/hosts", "", "只能从https地址下载列表"},
        {address("/hosts"), "", shown::namePrompt},
        {address("/hosts"), shown::current, shown::notAllowed},
        {address("/hosts"), "..\\out", shown::notAllowed},
        {address("/hosts"), "taken", "该名称已存在"},
    };
    for (const Case& c : cases) {
        view.expectPrompt(addressPrompt, addressCaption, c.address);
        // A refused address ends the command before the name is asked, so those rows queue one
        // prompt only.
        if (!c.address.empty() && c.message != "只能从https地址下载列表")
            view.expectPrompt(shown::namePrompt, shown::nameCaption, c.name);
        view.expectMessage(c.message, MessageButtons::Ok, "", MessageResult::Ok);
        commands.subscribe();
        view.verifyScriptDone();
    }
    EXPECT_TRUE(view.downloads.empty());
    // The two built-in entries. "taken" was written to disk but never listed, so its name clash is
    // found through the file.
    EXPECT_EQ(view.entries.size(), 2u);
    EXPECT_EQ(profileOnDisk("taken"), "0.0.0.0 a.example\r\n");
}

TEST_F(Subscriptions, AFailedOrRefusedDownloadIsReportedAndWritesNothing) {
    server.serve("/page", "<html><body>Moved</body></html>");
    // Announces 67108865 bytes, one more than 64 MB, over a body of 18 bytes: the refusal has to
    // come from the announced size.
    server.serveAnnouncing("/huge", "0.0.0.0 a.example\n", (std::uint64_t{64} << 20) + 1);
    const Text list = "0.0.0.0 a.example\r\n";
    struct Case {
        Text address, message;
    };
    const Case cases[] = {
        {address("/missing"), "下载失败：服务器返回 404"},
        {address("/huge"), "列表超过64MB，已拒绝"},
        {address("/page"), "下载的内容不是hosts格式，已拒绝"},
        {LoopbackHttpServer::deadBase() + "/hosts", "下载失败，请检查网络和地址"},
    };
    for (const Case& c : cases) {
        // Subscribing makes no profile.
        subscribe(c.address, "new", c.message);
        view.verifyScriptDone();
        EXPECT_FALSE(fileExists(profilePath("new"))) << c.address;
        // Updating leaves the profile as it was.
        writeProfile("old", "# 订阅 " + c.address + "\r\n" + list);
        // The entry is added in the first round only; later rounds rewrite the file behind it with
        // the next address, and the update must take the address from there.
        if (view.entries.back() != "old") addProfileEntry("old");
        view.selection = static_cast<int>(view.entries.size()) - 1;
        expectFailure(c.message);
        commands.updateSubscription();
        view.verifyScriptDone();
        EXPECT_EQ(profileOnDisk("old"), "# 订阅 " + c.address + "\r\n" + list) << c.address;
    }
    // The two built-in entries and "old"; a failed subscription to "new" adds none.
    EXPECT_EQ(view.entries.size(), 3u);
}

TEST_F(Subscriptions, TheUpdateSummaryNamesTheRedirectsAndOnlyOkReplacesTheText) {
    const Text before = "0.0.0.0 ads.example\r\n0.0.0.0 gone.example\r\n";
    subscribedProfile("list", "/hosts", before);
    Text after = "0.0.0.0 ads.example\r\n";
    for (int i = 1; i <= 12; ++i)
        after += "203.0.113." + std::to_string(i) + " bank" + std::to_string(i) + ".example\r\n";
    server.serve("/hosts", after);
    Text summary = "\"list\"的新列表：增加 12 行，删除 1 行\r\n以下条目把域名指向其他地址：";
    // Ten redirects are written out and the rest only counted: 12 - 10 leaves the 2 of the closing
    // line.
    for (int i = 1; i <= 10; ++i)
        summary += "\r\n203.0.113." + std::to_string(i) + " bank" + std::to_string(i) + ".example";
    summary += "\r\n另有 2 条\r\n\r\n确定替换吗?";
    const Text file = subscriptionHead + address("/hosts") + "\r\n";

    view.expectMessage(summary, MessageButtons::OkCancel, "更新", MessageResult::Cancel);
    commands.updateSubscription();
    view.verifyScriptDone();
    EXPECT_EQ(profileOnDisk("list"), file + before);

    // The same summary again shows that Cancel left the old list as the one compared with.
    view.expectMessage(summary, MessageButtons::OkCancel, "更新", MessageResult::Ok);
    commands.updateSubscription();
    view.verifyScriptDone();
    EXPECT_EQ(profileOnDisk("list"), file + after);
    // The profile shown is shown as its file now holds it.
    EXPECT_EQ(view.editor, wide(file + after));

    // Fetched again, the same list changes nothing and asks nothing.
    view.expectMessage("\"list\"的列表没有变化", MessageButtons::Ok, "", MessageResult::Ok);
    commands.updateSubscription();
    // The cancelled, the accepted and the unchanged update each fetched the list anew.
    EXPECT_EQ(view.downloads.size(), 3u);
}

TEST_F(Subscriptions, OnlyASubscriptionProfileIsUpdated) {
    writeProfile("plain", "0.0.0.0 a.example\r\n");
    writeProfile("subscribed", "# 订阅 https://lists.example/hosts\r\n0.0.0.0 a.example\r\n");
    const int plain = addProfileEntry("plain");
    const int subscribed = addProfileEntry("subscribed");
    const struct {
        int entry;
        bool subscription;
    } cases[] = {{BuiltinTexts::ListEntry::current, false},
                 {BuiltinTexts::ListEntry::preset, false},
                 {plain, false},
                 {subscribed, true}};
    for (const auto& c : cases) {
        view.selection = c.entry;
        EXPECT_EQ(commands.selectionIsSubscription(), c.subscription) << c.entry;
    }
    view.selection = plain;
    view.expectMessage("\"plain\"不是订阅的列表", MessageButtons::Ok, "", MessageResult::Ok);
    commands.updateSubscription();
    // One fetch at a time.
    view.selection = subscribed;
    // Set before the update, so the busy box comes instead of a fetch and the address in
    // "subscribed" is never contacted.
    view.fetchBusy = true;
    view.expectMessage("正在下载列表，请稍后再试", MessageButtons::Ok, "", MessageResult::Ok);
    commands.updateSubscription();
    EXPECT_TRUE(view.downloads.empty());
}

TEST(CommandLineRun, WrongArgumentsAreNoRequest) {
    using Args = std::vector<WideText>;
    // Besides unknown words and missing or empty names, a repeated switch is wrong, and
    // /accept-redirects is wrong without /update.
    const Args wrong[] = {
        {L"/bogus"},
        {L"/apply"},
        {L"/apply", L""},
        {L"/apply", L"a", L"/apply", L"b"},
        {L"/accept-redirects"},
        {L"/apply", L"a", L"/accept-redirects"},
        {L"/update", L"a", L"/accept-redirects", L"/accept-redirects"},
        {L"apply", L"a"},
    };
    for (const Args& arguments : wrong) {
        EXPECT_FALSE(CommandLineRun::parse(arguments)) << arguments.front();
        EXPECT_EQ(CommandLineRun::run(arguments).exitCode, CommandLineRun::wrongArguments);
    }
    // A dash serves as well as a slash, letter case is ignored, and the switches may come in
    // either order.
    const auto both = CommandLineRun::parse({L"-APPLY", L"b", L"/Update", L"a", L"/accept-redirects"});
    // Must be an ASSERT: the lines below dereference the result.
    ASSERT_TRUE(both);
    EXPECT_EQ(both->update, WideText(L"a"));
    EXPECT_EQ(both->apply, WideText(L"b"));
    EXPECT_TRUE(both->acceptRedirects);
}

TEST_F(Subscriptions, TheCommandLineUpdatesFirstThenAppliesAndAppliesThePresetByItsName) {
    ListDownload::Limits loopback;
    loopback.allowLoopbackHttp = true;
    writeFileBytes(hosts(), "old system");
    subscribedProfile("list", "/hosts", "0.0.0.0 a.example\r\n");
    server.serve("/hosts", "0.0.0.0 a.example\r\n0.0.0.0 b.example\r\n");
    // /apply is given first on purpose. Were it also carried out first, the system hosts would get
    // the old list of one line instead of the updated two.
    const CommandLineRun::Outcome outcome = CommandLineRun::run(
        {L"/apply", L"list", L"/update", L"list"}, [this] { ++resolverCacheFlushes; }, loopback);
    EXPECT_EQ(outcome.exitCode, CommandLineRun::done) << outcome.line;
    const Text updated =
        subscriptionHead + address("/hosts") + "\r\n0.0.0.0 a.example\r\n0.0.0.0 b.example\r\n";
    EXPECT_EQ(profileOnDisk("list"), updated);
    EXPECT_EQ(readFileBytes(hosts()), updated);
    // The text that the apply replaced is kept as a profile of its own.
    EXPECT_EQ(profileOnDisk("保存前的系统hosts"), "old system");
    // One flush for the two steps: updating a profile alone does not touch what the resolver
    // reads.
    EXPECT_EQ(resolverCacheFlushes, 1);
    EXPECT_EQ(outcome.line, "已更新\"list\"：增加 1 行，删除 0 行；已将\"list\"保存到系统hosts");

    // The preset has no profile file here; its list name selects the built-in text, which is
    // written unchanged.
    EXPECT_EQ(CommandLineRun::run({L"/apply", L"广告屏蔽+谷歌加速"}, [] {}).exitCode, CommandLineRun::done);
    EXPECT_EQ(readFileBytes(hosts()), BuiltinTexts::adBlockPreset());
}

} // namespace
