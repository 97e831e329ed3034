#include "editor/EditorCommands.h"

#include "core/BuiltinTexts.h"
#include "core/FileIo.h"
#include "core/ProfileStore.h"
#include "core/SystemHostsBackup.h"
#include "core/SystemHostsFile.h"
#include "core/TextMemory.h"
#include "editor/SubscriptionTexts.h"

#include "Version.h"

#include <optional>
#include <utility>

namespace {
const WideText lineBreak = L"\r\n";
} // namespace

EditorCommands::EditorCommands(EditorView& view, EditorController& controller,
                               std::function<void()> flushResolverCache, bool allowLoopbackHttp)
    : view_(view), controller_(controller), flushResolverCache_(std::move(flushResolverCache)),
      allowLoopbackHttp_(allowLoopbackHttp) {}

void EditorCommands::saveToSystem() {
    const std::optional<BytesToSave> save = controller_.bytesToSave();
    if (!save) return; // the user kept the file as it is
    const auto pieces = save->pieces();
    // The replaced text stays to be had back; when it cannot be kept, the save goes on all the same.
    if (SystemHostsBackup::keepReplacedBytes(pieces) == SystemHostsBackup::KeepOutcome::Created)
        controller_.listProfileOnce(SystemHostsBackup::profileName);
    if (SystemHostsFile::write(pieces) == SaveOutcome::Saved) {
        controller_.onSaved();
        // Names the resolver has cached would keep their old answers until they expire. Whether the
        // flush worked or not, the save is done.
        flushResolverCache_();
        view_.showMessage("保存完成", MessageButtons::Ok, "完成");
    } else {
        view_.showMessage("保存失败", MessageButtons::Ok, "错误");
    }
    // Only once the box is dismissed, and on both outcomes.
    SystemHostsFile::markSystem();
}

void EditorCommands::fillXpDefault() {
    controller_.setEditorText(TextSource::ansi(BuiltinTexts::xpDefaultText()));
}

void EditorCommands::saveProfile() {
    const Text name = view_.listEntryText(view_.listSelection());
    // With nothing selected (the empty name) there is no profile: nothing to ask, and nothing failed.
    if (name.empty()) return;
    const std::optional<BytesToSave> save = controller_.bytesToSave();
    if (!save) return;
    if (ProfileStore::write(name, save->pieces()))
        controller_.onSaved();
    else
        view_.showMessage("保存失败", MessageButtons::Ok, "错误");
}

void EditorCommands::importFiles(const std::vector<Text>& paths, Reader read) {
    const MessageResult answer = view_.showMessage("追加到编辑框尾部么??", MessageButtons::YesNoCancel);
    if (answer != MessageResult::Yes && answer != MessageResult::No) return;

    // Read only after the answer; a source that cannot be read, or whose text cannot be held (a large file,
    // or the same one dropped many times), changes nothing rather than counting as the empty text, which
    // would wipe the editor (and the Current buffer).
    const auto unreadable = [this](const Text& path) {
        view_.showMessage("无法读取文件：" + path, MessageButtons::Ok);
    };
    const bool appending = answer == MessageResult::Yes;
    if (!appending && paths.size() == 1) {
        FileIo::TextRead file = read(paths.front());
        if (file.result != FileIo::ReadResult::Read || !controller_.setEditorText(std::move(file.source)))
            unreadable(paths.front());
        return;
    }
    // Appended, the files' texts take the editor's encoding; replacing it, the first file's.
    WideText text;
    std::optional<TextSource> first;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        FileIo::TextRead file = read(paths[i]);
        if (file.result != FileIo::ReadResult::Read) return unreadable(paths[i]);
        const bool held = TextMemory::hold(text, [&](WideText& joined) {
            if (i == 0 && appending) joined = view_.editorText();
            if (i > 0 || appending) joined += lineBreak;
            joined += file.source.decoded();
        });
        if (!held) return unreadable(paths[i]);
        if (i == 0) first = std::move(file.source);
    }
    controller_.setEditorText(std::move(text), appending ? controller_.shownSource() : std::move(*first));
}

void EditorCommands::importIntoEditor() {
    const Text path = view_.chooseFileToOpen();
    if (path.empty()) return;
    importFiles({path}, FileIo::readText);
}

void EditorCommands::importDroppedFiles(const std::vector<Text>& paths) {
    if (paths.empty()) return;
    importFiles(paths, FileIo::readDroppedText);
}

void EditorCommands::importIntoProfiles() {
    const Text path = view_.chooseFileToOpen();
    if (path.empty()) return;
    const Text name = view_.promptText("请输入导入名", "导入名", Text());
    if (name.empty()) {
        view_.showMessage("请输入文件名", MessageButtons::Ok);
        return;
    }
    if (!ProfileStore::isPlainName(name)) {
        view_.showMessage("不允许的名称", MessageButtons::Ok);
        return;
    }
    switch (ProfileStore::importCopy(path, name)) {
    case ImportOutcome::Copied:
        view_.showMessage("导入成功 重启本程序生效!", MessageButtons::Ok);
        break;
    case ImportOutcome::CopyFailedAfterCreatingFolder:
        view_.showMessage("复制到diy目录失败", MessageButtons::Ok);
        break;
    case ImportOutcome::FolderCreationFailed:
        view_.showMessage("导入失败 请手动在本软件目录下创建 diy 为名的文件夹", MessageButtons::Ok);
        break;
    }
}

void EditorCommands::showUsage() {
    view_.showMessage(
        "除了界面一目了然的使用方法之外\r\n您还可以将自己的Hosts格式的文件拖拽到界面上\r\n这样也可以完成导入",
        MessageButtons::Ok);
}

void EditorCommands::showAbout() {
    view_.showMessage("Quillane\r\n版本：" QUILLANE_VERSION_TEXT, MessageButtons::Ok, "关于");
}

void EditorCommands::deleteProfile() {
    const Text name = view_.listEntryText(view_.listSelection());
    const MessageResult answer =
        view_.showMessage("您确定要删除\"" + name + "\"吗?", MessageButtons::OkCancel);
    if (answer == MessageResult::Ok) {
        const int selection = view_.listSelection();
        // The two fixed entries are never profiles, whatever file shares their text.
        const bool removed = (selection < 0 || selection >= BuiltinTexts::ListEntry::firstProfile) &&
                             ProfileStore::remove(view_.listEntryText(selection));
        if (removed) {
            view_.removeListEntry(view_.listSelection());
            view_.setListSelection(0);
        } else {
            view_.showMessage("删除失败!", MessageButtons::Ok);
        }
        controller_.onListSelectionChanged();
    }
    // On Cancel the editor keeps its text, edits not yet saved included.
}

std::optional<Text> EditorCommands::askProfileName() {
    const Text name = view_.promptText("请输入名称", "hosts名", Text());
    if (name.empty()) {
        view_.showMessage("请输入名称", MessageButtons::Ok);
        return std::nullopt;
    }
    if (name == "当前" || !ProfileStore::isPlainName(name)) {
        view_.showMessage("不允许的名称", MessageButtons::Ok);
        return std::nullopt;
    }
    return name;
}

void EditorCommands::onProfileCreated(const Text& name, CreateOutcome outcome) {
    switch (outcome) {
    case CreateOutcome::Created:
        controller_.listProfileOnce(name);
        break;
    case CreateOutcome::AlreadyExists:
        view_.showMessage("该名称已存在", MessageButtons::Ok);
        break;
    case CreateOutcome::Failed:
        view_.showMessage("新建失败", MessageButtons::Ok);
        break;
    }
}

void EditorCommands::newProfile() {
    const std::optional<Text> name = askProfileName();
    if (name) onProfileCreated(*name, ProfileStore::create(*name));
}

void EditorCommands::subscribe() {
    const Text address = view_.promptText("请输入订阅地址", "订阅", Text());
    if (address.empty()) {
        view_.showMessage("请输入订阅地址", MessageButtons::Ok);
        return;
    }
    if (!Subscription::isAllowedAddress(address, allowLoopbackHttp_)) {
        view_.showMessage("只能从https地址下载列表", MessageButtons::Ok);
        return;
    }
    // The name rules of 新建, and a name taken is refused before anything is fetched.
    const std::optional<Text> name = askProfileName();
    if (!name) return;
    if (ProfileStore::exists(*name)) {
        view_.showMessage("该名称已存在", MessageButtons::Ok);
        return;
    }
    const bool started =
        view_.downloadList(address, [this, address, name = *name](ListDownload::Result result) {
            finishSubscribe(address, name, std::move(result));
        });
    if (!started) view_.showMessage("正在下载列表，请稍后再试", MessageButtons::Ok);
}

std::optional<Subscription::List> EditorCommands::listOf(ListDownload::Result result) {
    if (result.outcome != ListDownload::Outcome::Downloaded) {
        view_.showMessage(SubscriptionTexts::failure(result), MessageButtons::Ok, "错误");
        return std::nullopt;
    }
    std::optional<Subscription::List> list = Subscription::readList(std::move(result.bytes));
    if (!list) view_.showMessage(SubscriptionTexts::notHostsText, MessageButtons::Ok, "错误");
    return list;
}

void EditorCommands::finishSubscribe(const Text& address, const Text& name, ListDownload::Result result) {
    const std::optional<Subscription::List> list = listOf(std::move(result));
    if (!list) return;
    const std::optional<Bytes> bytes =
        Subscription::profileBytes(Subscription::firstLine(address), list->source);
    if (!bytes) {
        view_.showMessage("新建失败", MessageButtons::Ok);
        return;
    }
    // A profile of that name may have been made while the list came.
    onProfileCreated(name, ProfileStore::createWith(name, *bytes));
}

bool EditorCommands::selectionIsSubscription() {
    const int selection = view_.listSelection();
    if (selection < BuiltinTexts::ListEntry::firstProfile) return false;
    const FileIo::TextRead profile = ProfileStore::read(view_.listEntryText(selection));
    return profile.result == FileIo::ReadResult::Read && Subscription::addressOf(profile.source).has_value();
}

void EditorCommands::updateSubscription() {
    const int selection = view_.listSelection();
    const Text name = view_.listEntryText(selection);
    std::optional<Text> address;
    if (selection >= BuiltinTexts::ListEntry::firstProfile) {
        const FileIo::TextRead profile = ProfileStore::read(name);
        if (profile.result != FileIo::ReadResult::Read) {
            view_.showMessage("无法读取文件：" + name, MessageButtons::Ok);
            return;
        }
        address = Subscription::addressOf(profile.source);
    }
    if (!address) {
        view_.showMessage("\"" + name + "\"不是订阅的列表", MessageButtons::Ok);
        return;
    }
    const bool started = view_.downloadList(
        *address, [this, name](ListDownload::Result result) { finishUpdate(name, std::move(result)); });
    if (!started) view_.showMessage("正在下载列表，请稍后再试", MessageButtons::Ok);
}

// The profile is read again now: it may have changed while the list came.
void EditorCommands::finishUpdate(const Text& name, ListDownload::Result result) {
    const std::optional<Subscription::List> list = listOf(std::move(result));
    if (!list) return;
    const FileIo::TextRead profile = ProfileStore::read(name);
    if (profile.result != FileIo::ReadResult::Read) {
        view_.showMessage("无法读取文件：" + name, MessageButtons::Ok);
        return;
    }
    const std::optional<Subscription::Update> update = Subscription::update(profile.source, *list);
    if (!update) {
        view_.showMessage("保存失败", MessageButtons::Ok, "错误");
        return;
    }
    if (update->unchanged) {
        view_.showMessage("\"" + name + "\"的列表没有变化", MessageButtons::Ok);
        return;
    }
    if (view_.showMessage(SubscriptionTexts::summary(name, update->change), MessageButtons::OkCancel,
                          "更新") != MessageResult::Ok)
        return;
    const std::string_view whole(update->bytes.data(), update->bytes.size());
    if (!ProfileStore::write(name, {&whole, 1})) {
        view_.showMessage("保存失败", MessageButtons::Ok, "错误");
        return;
    }
    // The profile shown is shown anew, as its file now holds it.
    if (view_.listEntryText(view_.listSelection()) == name) controller_.onListSelectionChanged();
}
