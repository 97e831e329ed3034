#include "editor/CommandLineRun.h"

#include "core/BuiltinTexts.h"
#include "core/ListDownload.h"
#include "core/ProfileStore.h"
#include "core/Subscription.h"
#include "core/SystemHostsBackup.h"
#include "core/SystemHostsFile.h"
#include "core/TextEncoding.h"
#include "editor/SubscriptionTexts.h"

#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace CommandLineRun {
namespace {

const Text usage = "用法：Quillane.exe [/update 名称 [/accept-redirects]] [/apply 名称]";

bool isSwitch(const WideText& argument, std::wstring_view name) {
    if (argument.size() != name.size() + 1 || (argument[0] != L'/' && argument[0] != L'-')) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        wchar_t c = argument[i + 1];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != name[i]) return false;
    }
    return true;
}

// The name in the ANSI code page; none when some character has no place there, so no profile has it.
std::optional<Text> ansiName(const WideText& name) {
    const EncodedText encoded = encodeText(name, TextEncoding::Ansi);
    if (!encoded.everyCharacterHeld) return std::nullopt;
    return Text(encoded.bytes.begin(), encoded.bytes.end());
}

Text quoted(const Text& name) {
    return "\"" + name + "\"";
}

Text shownName(const WideText& name) {
    const Bytes bytes = encodeText(name, TextEncoding::Ansi).bytes;
    return quoted(Text(bytes.begin(), bytes.end()));
}

Outcome updateProfile(const WideText& wideName, bool acceptRedirects, const ListDownload::Limits& limits) {
    const std::optional<Text> name = ansiName(wideName);
    const FileIo::TextRead profile =
        name ? ProfileStore::read(*name) : FileIo::TextRead{FileIo::ReadResult::Missing, {}};
    if (profile.result == FileIo::ReadResult::Missing)
        return {noSuchProfile, "没有名为" + shownName(wideName) + "的hosts"};
    if (profile.result != FileIo::ReadResult::Read) return {unreadable, "无法读取" + quoted(*name)};
    const std::optional<Text> address = Subscription::addressOf(profile.source);
    if (!address) return {noSuchProfile, quoted(*name) + "不是订阅的列表"};

    ListDownload::Result fetched = ListDownload::fetch(*address, {}, limits);
    if (fetched.outcome != ListDownload::Outcome::Downloaded)
        return {downloadFailed, quoted(*name) + "：" + SubscriptionTexts::failure(fetched)};
    const std::optional<Subscription::List> list = Subscription::readList(std::move(fetched.bytes));
    if (!list) return {downloadFailed, quoted(*name) + "：" + SubscriptionTexts::notHostsText};
    const std::optional<Subscription::Update> update = Subscription::update(profile.source, *list);
    if (!update) return {saveFailed, quoted(*name) + "：保存失败"};
    const std::vector<HostsList::Entry>& added = update->change.newRedirects;
    if (!added.empty() && !acceptRedirects)
        return {redirectsRefused, quoted(*name) + "的新列表把 " + std::to_string(added.size()) +
                                      " 个域名指向其他地址（如 " +
                                      SubscriptionTexts::entryText(added.front()) +
                                      "），未更新；确认无误后加 /accept-redirects"};
    if (update->unchanged) return {done, quoted(*name) + "的列表没有变化"};
    const std::string_view whole(update->bytes.data(), update->bytes.size());
    if (!ProfileStore::write(*name, {&whole, 1})) return {saveFailed, quoted(*name) + "：保存失败"};
    return {done, "已更新" + quoted(*name) + "：增加 " + std::to_string(update->change.added) + " 行，删除 " +
                      std::to_string(update->change.removed) + " 行"};
}

Outcome applyProfile(const WideText& wideName, const std::function<void()>& flushResolverCache) {
    const std::optional<Text> name = ansiName(wideName);
    std::shared_ptr<const Bytes> bytes;
    if (name && *name == BuiltinTexts::initialListItems()[BuiltinTexts::ListEntry::preset]) {
        const Text& preset = BuiltinTexts::adBlockPreset();
        bytes = std::make_shared<const Bytes>(preset.begin(), preset.end());
    } else {
        const FileIo::TextRead profile =
            name ? ProfileStore::read(*name) : FileIo::TextRead{FileIo::ReadResult::Missing, {}};
        if (profile.result == FileIo::ReadResult::Missing)
            return {noSuchProfile, "没有名为" + shownName(wideName) + "的hosts"};
        if (profile.result != FileIo::ReadResult::Read) return {unreadable, "无法读取" + quoted(*name)};
        bytes = profile.source.bytes ? profile.source.bytes : std::make_shared<const Bytes>();
    }
    // The window's save, without its boxes: the replaced text kept, all or nothing, the resolver's cache
    // flushed, and the file marked System whatever came of it.
    const std::string_view whole(bytes->data(), bytes->size());
    const std::span<const std::string_view> pieces(&whole, 1);
    SystemHostsBackup::keepReplacedBytes(pieces);
    const bool saved = SystemHostsFile::write(pieces) == SaveOutcome::Saved;
    if (saved) flushResolverCache();
    SystemHostsFile::markSystem();
    if (!saved) return {saveFailed, "保存失败：" + quoted(*name) + "未写入系统hosts"};
    return {done, "已将" + quoted(*name) + "保存到系统hosts"};
}

} // namespace

std::optional<Request> parse(const std::vector<WideText>& arguments) {
    Request request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const WideText& argument = arguments[i];
        if (isSwitch(argument, L"accept-redirects")) {
            if (request.acceptRedirects) return std::nullopt;
            request.acceptRedirects = true;
            continue;
        }
        std::optional<WideText>* target = isSwitch(argument, L"update")  ? &request.update
                                          : isSwitch(argument, L"apply") ? &request.apply
                                                                         : nullptr;
        if (!target || target->has_value() || i + 1 >= arguments.size() || arguments[i + 1].empty())
            return std::nullopt;
        *target = arguments[++i];
    }
    if ((!request.update && !request.apply) || (request.acceptRedirects && !request.update))
        return std::nullopt;
    return request;
}

Outcome run(const std::vector<WideText>& arguments, const std::function<void()>& flushResolverCache,
            const ListDownload::Limits& fetchLimits) {
    const std::optional<Request> request = parse(arguments);
    if (!request) return {wrongArguments, "参数错误。" + usage};
    try {
        Outcome updated;
        if (request->update) {
            updated = updateProfile(*request->update, request->acceptRedirects, fetchLimits);
            if (updated.exitCode != done || !request->apply) return updated;
        }
        Outcome applied = applyProfile(*request->apply, flushResolverCache);
        if (request->update) applied.line = updated.line + "；" + applied.line;
        return applied;
    } catch (const std::bad_alloc&) {
        return {unreadable, "内存不足，无法读取列表"};
    }
}

} // namespace CommandLineRun
