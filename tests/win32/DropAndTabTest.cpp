#include "core/ComHandles.h"
#include "tests/support/FileListData.h"
#include "win32/DropRoute.h"
#include "win32/DropRules.h"
#include "win32/FileDropTarget.h"
#include "win32/TabRing.h"
#include "win32/WindowHandles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EffectCase {
    bool acceptable;
    DWORD keys;
    DWORD allowed;
    DWORD expected;
};

class DropEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(DropEffect, FollowsTheKeysAndWhatTheSourceAllows) {
    const EffectCase& c = GetParam();
    EXPECT_EQ(dropEffectFor(c.acceptable, c.keys, c.allowed), c.expected);
}

constexpr DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
INSTANTIATE_TEST_SUITE_P(Table, DropEffect,
                         ::testing::Values(EffectCase{false, 0, all, DROPEFFECT_NONE},
                                           EffectCase{false, MK_CONTROL, all, DROPEFFECT_NONE},
                                           EffectCase{true, 0, all, DROPEFFECT_COPY},
                                           EffectCase{true, 0, DROPEFFECT_MOVE | DROPEFFECT_LINK,
                                                      DROPEFFECT_MOVE},
                                           EffectCase{true, 0, DROPEFFECT_LINK, DROPEFFECT_LINK},
                                           EffectCase{true, 0, DROPEFFECT_NONE, DROPEFFECT_NONE},
                                           EffectCase{true, MK_CONTROL, all, DROPEFFECT_COPY},
                                           EffectCase{true, MK_CONTROL, DROPEFFECT_MOVE, DROPEFFECT_NONE},
                                           EffectCase{true, MK_SHIFT, all, DROPEFFECT_MOVE},
                                           EffectCase{true, MK_SHIFT, DROPEFFECT_COPY, DROPEFFECT_NONE},
                                           // Ctrl+Shift asks for a link, which is never given.
                                           EffectCase{true, MK_CONTROL | MK_SHIFT, all, DROPEFFECT_NONE},
                                           EffectCase{true, MK_LBUTTON, DROPEFFECT_COPY, DROPEFFECT_COPY}));

struct RouteCase {
    DWORD integrityLevel;
    DropRoute expected;
};

class DropRouteChoice : public ::testing::TestWithParam<RouteCase> {};

TEST_P(DropRouteChoice, OnlyAboveMediumIntegrityDropsComeAsMessages) {
    EXPECT_EQ(dropRouteFor(GetParam().integrityLevel), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DropRouteChoice,
    ::testing::Values(RouteCase{SECURITY_MANDATORY_UNTRUSTED_RID, DropRoute::OleTarget},
                      RouteCase{SECURITY_MANDATORY_LOW_RID, DropRoute::OleTarget},
                      RouteCase{SECURITY_MANDATORY_MEDIUM_RID, DropRoute::OleTarget},
                      RouteCase{SECURITY_MANDATORY_MEDIUM_RID + 0x100,
                                DropRoute::DropFilesMessage}, // medium plus
                      RouteCase{SECURITY_MANDATORY_HIGH_RID, DropRoute::DropFilesMessage},
                      RouteCase{SECURITY_MANDATORY_SYSTEM_RID, DropRoute::DropFilesMessage}));

// Each call a route makes on the window, in order.
struct RecordedDropCalls final : DropRouteCalls {
    std::vector<Text> calls;
    void registerOleTarget() override { calls.push_back("RegisterDragDrop"); }
    void acceptFiles() override { calls.push_back("DragAcceptFiles"); }
    void allowMessage(UINT message) override {
        calls.push_back("ChangeWindowMessageFilterEx " + std::to_string(message));
    }
};

TEST(DropRouteSetUp, TheOleTargetAloneOrFileMessagesLetThroughTheFilter) {
    RecordedDropCalls ole;
    setUpDropRoute(DropRoute::OleTarget, ole);
    EXPECT_EQ(ole.calls, (std::vector<Text>{"RegisterDragDrop"}));

    RecordedDropCalls messages;
    setUpDropRoute(DropRoute::DropFilesMessage, messages);
    // WM_DROPFILES 0x233 and WM_COPYGLOBALDATA 0x49 alone (WM_COPYDATA 0x4A stays out); no OLE target,
    // which would get them.
    EXPECT_EQ(messages.calls, (std::vector<Text>{"DragAcceptFiles", "ChangeWindowMessageFilterEx 563",
                                                 "ChangeWindowMessageFilterEx 73"}));
}

struct RingCase {
    std::vector<bool> usable;
    int current;
    bool backwards;
    int expected;
};

class TabRingStep : public ::testing::TestWithParam<RingCase> {};

TEST_P(TabRingStep, SkipsUnusableMembersAndWraps) {
    const RingCase& c = GetParam();
    EXPECT_EQ(nextInTabRing(c.usable, c.current, c.backwards), c.expected);
}

// The ring of the window: 按钮29, hosts, 按钮30, 选择框12, 列表框1, 按钮2 (disabled at start).
const std::vector<bool> atStart{true, true, true, true, true, false};
const std::vector<bool> allUsable(6, true);
INSTANTIATE_TEST_SUITE_P(Table, TabRingStep,
                         ::testing::Values(RingCase{atStart, 0, false, 1}, RingCase{atStart, 4, false, 0},
                                           RingCase{atStart, 0, true, 4}, RingCase{allUsable, 0, true, 5},
                                           RingCase{allUsable, 5, false, 0}, RingCase{atStart, -1, false, 0},
                                           RingCase{atStart, -1, true, 4},
                                           RingCase{{false, true, false}, 1, false, 1},
                                           RingCase{{false, false}, 0, false, -1},
                                           RingCase{{}, -1, false, -1}));

class FileDropTargetTest : public ::testing::Test {
  protected:
    const OleScope ole;
    std::vector<std::vector<Text>> drops;
    ComPtr<FileDropTarget> target{
        FileDropTarget::create([this](const std::vector<Text>& paths) { drops.push_back(paths); })};
};

TEST_F(FileDropTargetTest, DropOfFilesHandsOnItsPathsInOrderAndFailsToTheSource) {
    for (const std::vector<Text>& paths :
         std::vector<std::vector<Text>>{{"C:\\one.txt"}, {"C:\\a.txt", "C:\\\x81\x5C\\b", "D:\\c d"}, {}}) {
        drops.clear();
        ComPtr<TestDataObject> data(TestDataObject::withFiles(paths));
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(target->DragEnter(data.get(), 0, POINTL{10, 10}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(target->DragOver(MK_SHIFT, POINTL{11, 11}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(target->Drop(data.get(), MK_SHIFT, POINTL{11, 11}, &effect), E_FAIL);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "the source must not delete its files";
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0], paths);
    }
}

TEST_F(FileDropTargetTest, TextWithoutAFileListIsRefusedAndNeverRead) {
    ComPtr<TestDataObject> data(TestDataObject::withText("127.0.0.1 example"));
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragEnter(data.get(), 0, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(data.get(), 0, POINTL{1, 1}, &effect), E_FAIL);
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(data->getDataCalls, 0);
}

TEST_F(FileDropTargetTest, DropWithCtrlAndShiftOrAfterLeavingRaisesNothing) {
    ComPtr<TestDataObject> data(TestDataObject::withFiles({"C:\\x.txt"}));
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(data.get(), MK_CONTROL | MK_SHIFT, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(data.get(), MK_CONTROL | MK_SHIFT, POINTL{1, 1}, &effect), E_FAIL);

    effect = DROPEFFECT_COPY;
    target->DragEnter(data.get(), 0, POINTL{1, 1}, &effect);
    target->DragLeave();
    effect = DROPEFFECT_COPY;
    target->DragOver(0, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE)) << "leaving clears the acceptable flag";
    EXPECT_TRUE(drops.empty());
}

TEST_F(FileDropTargetTest, RegistersOnOneWindowOnly) {
    auto popup = [] {
        return UniqueWindow(
            CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    };
    const UniqueWindow first = popup(), second = popup();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(target->registerOn(first.get()));
    EXPECT_FALSE(target->registerOn(second.get()));
    EXPECT_FALSE(target->registerOn(first.get()));
    target->revoke();
}

} // namespace
