#include "tests/e2e/Faults.h"

#include "core/FileIo.h"
#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace driver;

std::vector<Text> filesIn(const Text& folder) {
    std::vector<Text> names;
    FileIo::listFiles(folder + "\\*", [&](const Text& name) { names.push_back(name); });
    return names;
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

void Faults::newProfileNamed(const Text& name) {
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

std::optional<Box> Faults::importIntoProfiles(const Text& source, const Text& name) {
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
