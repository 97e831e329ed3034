#pragma once

// Identifiers of the main window's controls and menu commands. Test drivers find the controls by them.
namespace ControlId {
constexpr int editor = 1000;            // hosts
constexpr int profileList = 1001;       // 列表框1
constexpr int saveProfileButton = 1002; // 按钮2
constexpr int profileGroup = 1003;      // 分组框1
constexpr int editorGroup = 1007;       // 分组框7
constexpr int manualEditBox = 1012;     // 选择框12
constexpr int fillXpButton = 1029;      // 按钮29
constexpr int saveSystemButton = 1030;  // 按钮30
} // namespace ControlId

// A menu item's command number: its popup's place in the menu tree times 100 plus its own place in that
// popup, both counted from 1, the hidden popup included. The menu tree numbers its items by this rule.
constexpr int menuCommand(int popup, int item) {
    return popup * 100 + item;
}

namespace CommandId {
constexpr int save = menuCommand(1, 1);
constexpr int importHosts = menuCommand(1, 2);
constexpr int importIntoProfiles = menuCommand(1, 3);
constexpr int exit = menuCommand(1, 4);
constexpr int makerTool = menuCommand(2, 1);
constexpr int videoPlayer = menuCommand(2, 2);
constexpr int usage = menuCommand(3, 1);
constexpr int about = menuCommand(3, 2);
// The profile list's context menu, under the hidden popup.
constexpr int deleteProfile = menuCommand(4, 1);
constexpr int newProfile = menuCommand(4, 2);
constexpr int subscribe = menuCommand(4, 3);
constexpr int updateSubscription = menuCommand(4, 4);
} // namespace CommandId

// The text prompt's controls; test drivers type into its input box.
namespace PromptId {
constexpr int frame = 100;
constexpr int label = 101;
constexpr int input = 102;
} // namespace PromptId

// The main window's class name.
inline constexpr char mainWindowClass[] = "QuillaneMainWindow";
