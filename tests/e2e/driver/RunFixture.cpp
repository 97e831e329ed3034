#include "tests/e2e/driver/RunFixture.h"

#include "core/ComHandles.h"
#include "tests/support/FileListData.h"
#include "win32/ControlIds.h"

#include <optional>

namespace driver {

void RunFixture::prepare(const Text& runFolderName) {
    runFolder = folder / runFolderName;
    ASSERT_TRUE(CreateDirectoryA(runFolder.c_str(), nullptr));
    exe = runFolder + "\\Quillane.exe";
    ASSERT_TRUE(CopyFileA(exeUnderTest().c_str(), exe.c_str(), FALSE)) << "no exe at " << exeUnderTest();
    windir = folder / "windows";
    for (const char* part : {"", "\\system32", "\\system32\\drivers", "\\system32\\drivers\\etc"})
        CreateDirectoryA((windir + part).c_str(), nullptr);
}

void RunFixture::addProfile(const Text& name, const Text& content) {
    CreateDirectoryA((runFolder + "\\diy").c_str(), nullptr);
    writeFileBytes(runFolder + "\\diy\\" + name, content);
}

void RunFixture::launch() {
    program = Program::start(exe, {{"windir", windir}});
    ASSERT_TRUE(program) << "could not start " << exe;
    main = program->mainWindow();
    ASSERT_TRUE(main) << "no main window";
    editor = findControl(main, ControlId::editor);
    list = findControl(main, ControlId::profileList);
    saveProfile = findControl(main, ControlId::saveProfileButton);
    saveSystem = findControl(main, ControlId::saveSystemButton);
    fillXp = findControl(main, ControlId::fillXpButton);
    manualEdit = findControl(main, ControlId::manualEditBox);
    ASSERT_TRUE(editor && list && saveProfile && saveSystem && fillXp && manualEdit);
}

bool RunFixture::dropsByMessage() const {
    return (GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

std::vector<Box> RunFixture::dropFiles(const std::vector<Text>& paths, const std::vector<int>& answers) {
    if (dropsByMessage()) return dropFromXClient(main, paths, answers);
    const OleScope ole;
    const ComPtr<TestDataObject> data(TestDataObject::withFiles(paths));
    return dragAndDrop(data.get(), editor, answers).boxes;
}

bool RunFixture::startShowing(const Text& bytes, const WideText& shown) {
    systemHosts.write(bytes);
    prepare();
    launch();
    return !::testing::Test::HasFatalFailure() &&
           waitUntil([&] { return editCharactersOf(editor) == shown; });
}

bool RunFixture::unlockEditor() {
    PostMessageA(manualEdit, BM_CLICK, 0, 0);
    return waitUntil([&] { return !hasStyle(editor, ES_READONLY); });
}

bool RunFixture::focusEditor() {
    if (!bringToForeground(main)) return false;
    PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    return waitUntil([&] { return focusOf(main) == editor; });
}

std::vector<Text> RunFixture::saveToSystem(const std::vector<int>& answers) {
    PostMessageA(saveSystem, BM_CLICK, 0, 0);
    std::vector<Text> texts;
    for (int button : answers) {
        const std::optional<Box> box = waitForMessageBox(processId());
        if (!box) break;
        texts.push_back(box->text);
        answer(box->window, button);
        waitUntil([&] { return !IsWindow(box->window); });
    }
    return texts;
}

std::size_t RunFixture::editorLength() const {
    return static_cast<std::size_t>(SendMessageA(editor, WM_GETTEXTLENGTH, 0, 0));
}

std::size_t RunFixture::listCount() const {
    return static_cast<std::size_t>(SendMessageA(list, LB_GETCOUNT, 0, 0));
}

bool RunFixture::waitForEntries(std::size_t count, DWORD timeoutMs) const {
    return waitUntil([&] { return listCount() == count; }, timeoutMs);
}

} // namespace driver
