#include "core/Handles.h"
#include "offers/PartnerOffers.h"
#include "tests/support/FakeView.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace {

// The uninstall entry of the maker's tool, written for one case and removed afterwards.
class MakerToolInstalled : public ::testing::Test {
  protected:
    static constexpr const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvex";

    void SetUp() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key); }
    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key); }

    static UniqueRegKey createKey() {
        HKEY raw = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &raw, nullptr);
        return UniqueRegKey(raw);
    }

    void writeValue(DWORD type, const Text& bytes) {
        UniqueRegKey created = createKey();
        ASSERT_TRUE(created);
        EXPECT_EQ(RegSetValueExA(created.get(), "DisplayIcon", 0, type,
                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
    bool installed() {
        FakeView view;
        return PartnerOffers(view, OfferSettings{}).makerToolInstalled();
    }
};

TEST_F(MakerToolInstalled, MissingKeyOrValueCountsAsNotInstalled) {
    EXPECT_FALSE(installed());
    ASSERT_TRUE(createKey());
    EXPECT_FALSE(installed());
}

TEST_F(MakerToolInstalled, IsTheValueTextNotBeingEmpty) {
    struct Case {
        const char* label;
        DWORD type;
        Text bytes;
        bool expected;
    };
    const Case cases[] = {
        {"text", REG_SZ, Text("C:\\Kalvex\\k.exe\0", 16), true},
        {"empty text", REG_SZ, Text("\0", 1), false},
        {"text stored without its zero", REG_SZ, "C:\\k.exe", true},
        {"text that starts with a zero", REG_SZ, Text("\0C:\\k.exe\0", 10), false},
        {"expandable text", REG_EXPAND_SZ, Text("%SystemRoot%\\k.ico\0", 19), true},
        {"reference to no variable stays", REG_EXPAND_SZ, Text("%NO_SUCH_VAR%\0", 14), true},
        {"empty expandable text", REG_EXPAND_SZ, Text("\0", 1), false},
        {"number", REG_DWORD, Text("\1\0\0\0", 4), false},
        {"text list", REG_MULTI_SZ, Text("C:\\k.exe\0\0", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeValue(c.type, c.bytes);
        EXPECT_EQ(installed(), c.expected);
    }
}

// The menu item "Kalvex" as what was done to it, in order.
class RecordedMakerToolItem final : public MakerToolItem {
  public:
    void setMakerToolItemDisabled(bool disabled) override {
        calls.push_back(disabled ? "disabled" : "enabled");
        this->disabled = disabled;
    }
    void setMakerToolItemChecked(bool checked) override {
        calls.push_back(checked ? "checked" : "unchecked");
    }
    bool isMakerToolItemDisabled() override { return disabled; }

    std::vector<Text> calls;
    bool disabled = false;
};

TEST_F(MakerToolInstalled, StartUpGreysThenChecksTheItemWithTheAnswerAndClosingFollowsTheGrey) {
    FakeView view;
    PartnerOffers offers(view, OfferSettings{});
    PartnerOfferHooks& hooks = offers;
    RecordedMakerToolItem notInstalled;
    hooks.showInstalledState(notInstalled);
    EXPECT_EQ(notInstalled.calls, (std::vector<Text>{"enabled", "unchecked"}));

    writeValue(REG_SZ, Text("C:\\Kalvex\\k.exe\0", 16));
    RecordedMakerToolItem installed;
    hooks.showInstalledState(installed);
    EXPECT_EQ(installed.calls, (std::vector<Text>{"disabled", "checked"}));

    hooks.closing(installed); // greyed: not even asked
    view.expectMessage(makerToolCloseQuestion, MessageButtons::YesNo, "", MessageResult::No);
    hooks.closing(notInstalled);
    view.verifyScriptDone();
}

} // namespace
