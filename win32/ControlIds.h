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

namespace CommandId {
constexpr int save = 101;
constexpr int importHosts = 102;
constexpr int importIntoProfiles = 103;
constexpr int exit = 104;
constexpr int makerTool = 201;
constexpr int videoPlayer = 202;
constexpr int usage = 301;
constexpr int about = 302;
// The context menu of the profile list: reserved on the hidden menu, recognised from either menu.
constexpr int deleteProfile = 401;
constexpr int newProfile = 402;
} // namespace CommandId

// The text prompt's controls; test drivers type into its input box.
namespace PromptId {
constexpr int frame = 100;
constexpr int label = 101;
constexpr int input = 102;
} // namespace PromptId

// The main window's class name.
inline constexpr char mainWindowClass[] = "QuillaneMainWindow";
