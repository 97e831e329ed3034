#include "win32/Dialogs.h"

#include "win32/ControlIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Runs `user` on a helper thread against the first dialog of this process with that caption.
class DialogUser {
  public:
    DialogUser(const char* caption, std::function<void(HWND)> user)
        : thread_([caption, user = std::move(user)] {
              HWND dialog = nullptr;
              for (int i = 0; i < 500 && !dialog; ++i) {
                  dialog = FindWindowA("#32770", caption);
                  if (!dialog) Sleep(20);
              }
              if (dialog) user(dialog);
          }) {}
    ~DialogUser() { thread_.join(); }

  private:
    std::thread thread_;
};

Text itemText(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

TEST(TextPrompt, OkGivesTheTypedTextUntrimmedAndTheDialogShowsItsTexts) {
    Text caption, label, ok, cancel, initialShown;
    DWORD selectionStart = 99, selectionEnd = 0;
    bool inputFocused = false;
    Text answer;
    {
        DialogUser user("hosts名", [&](HWND dialog) {
            caption.resize(64);
            caption.resize(static_cast<std::size_t>(GetWindowTextA(dialog, caption.data(), 64)));
            label = itemText(dialog, PromptId::label);
            ok = itemText(dialog, IDOK);
            cancel = itemText(dialog, IDCANCEL);
            initialShown = itemText(dialog, PromptId::input);
            SendDlgItemMessageA(dialog, PromptId::input, EM_GETSEL, reinterpret_cast<WPARAM>(&selectionStart),
                                reinterpret_cast<LPARAM>(&selectionEnd));
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
            inputFocused = info.hwndFocus == GetDlgItem(dialog, PromptId::input);
            SetDlgItemTextA(dialog, PromptId::input, "  新 name ");
            PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        answer = promptForText(nullptr, "请输入名称", "hosts名", "abc");
    }
    EXPECT_EQ(answer, "  新 name ");
    EXPECT_EQ(caption, "hosts名");
    EXPECT_EQ(label, "请输入名称");
    EXPECT_EQ(ok, "确认输入(&O)");
    EXPECT_EQ(cancel, "取消(&C)");
    EXPECT_EQ(initialShown, "abc");
    EXPECT_EQ(selectionStart, 0u);
    EXPECT_EQ(selectionEnd, 3u) << "the initial text is selected whole";
    EXPECT_TRUE(inputFocused);
}

TEST(TextPrompt, CancelAndTheCloseBoxGiveTheInitialText) {
    for (const auto& [command, initial] :
         std::vector<std::pair<UINT, Text>>{{IDCANCEL, ""}, {IDCANCEL, "x"}}) {
        Text answer = "unset";
        {
            DialogUser user("导入名", [command = command](HWND dialog) {
                SetDlgItemTextA(dialog, PromptId::input, "typed");
                PostMessageA(dialog, WM_COMMAND, command, 0);
            });
            answer = promptForText(nullptr, "请输入导入名", "导入名", initial);
        }
        EXPECT_EQ(answer, initial);
    }
    Text answer;
    {
        DialogUser user("导入名", [](HWND dialog) {
            SetDlgItemTextA(dialog, PromptId::input, "typed");
            PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        answer = promptForText(nullptr, "请输入导入名", "导入名", "");
    }
    EXPECT_EQ(answer, "");
}

TEST(TextPrompt, IsCentredWithTheDialogUnitLayout) {
    RECT client{}, input{}, okButton{};
    RECT expectedClient{0, 0, 252, 92}, expectedInput{7, 45, 7 + 238, 45 + 12},
        expectedOk{63, 66, 63 + 55, 66 + 19};
    POINT centreOffset{};
    {
        DialogUser user("hosts名", [&](HWND dialog) {
            GetClientRect(dialog, &client);
            MapDialogRect(dialog, &expectedClient);
            MapDialogRect(dialog, &expectedInput);
            MapDialogRect(dialog, &expectedOk);
            GetWindowRect(GetDlgItem(dialog, PromptId::input), &input);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&input), 2);
            GetWindowRect(GetDlgItem(dialog, IDOK), &okButton);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&okButton), 2);
            RECT frame{};
            GetWindowRect(dialog, &frame);
            centreOffset = {(frame.left + frame.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2,
                            (frame.top + frame.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2};
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        promptForText(nullptr, "p", "hosts名", "");
    }
    EXPECT_EQ(client.right, expectedClient.right);
    EXPECT_EQ(client.bottom, expectedClient.bottom);
    EXPECT_EQ(input.left, expectedInput.left);
    EXPECT_EQ(input.top, expectedInput.top);
    EXPECT_EQ(input.right, expectedInput.right);
    EXPECT_EQ(okButton.left, expectedOk.left);
    EXPECT_EQ(okButton.bottom, expectedOk.bottom);
    EXPECT_LE(std::abs(centreOffset.x), 2);
    EXPECT_LE(std::abs(centreOffset.y), 12); // the caption bar shifts the centre of the frame
}

} // namespace
