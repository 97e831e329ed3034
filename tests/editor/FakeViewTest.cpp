/*
 * Runs small dialog scripts against a fresh FakeView and checks which of them raise a test
 * failure. Each row of the table holds a script and the verdict expected of it. Failures raised
 * while a row runs are intercepted and collected, so they serve as the result to compare instead
 * of failing this test.
 */
#include "tests/support/FakeView.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The scenarios rely on the fake failing for every dialog that the script does not foresee exactly.
TEST(FakeViewTest, FailsOnEveryDialogTheScriptDoesNotForesee) {
    struct Case {
        const char* what;
        std::function<void(FakeView&)> run;
        // True when the script must raise at least one failure; how many it raises is not checked.
        bool fails;
    };
    const Case cases[] = {
        {"as scripted",
         [](FakeView& v) {
             v.expectMessage("a", MessageButtons::OkCancel, "c", MessageResult::Cancel);
             EXPECT_EQ(v.showMessage("a", MessageButtons::OkCancel, "c"), MessageResult::Cancel);
         },
         false},
        {"unscripted", [](FakeView& v) { v.showMessage("a", MessageButtons::Ok); }, true},
        {"other text",
         [](FakeView& v) {
             v.expectMessage("a", MessageButtons::Ok, "", MessageResult::Ok);
             v.showMessage("a ", MessageButtons::Ok);
         },
         true},
        {"other buttons",
         [](FakeView& v) {
             v.expectMessage("a", MessageButtons::Ok, "", MessageResult::Ok);
             v.showMessage("a", MessageButtons::OkCancel);
         },
         true},
        {"other caption",
         [](FakeView& v) {
             v.expectMessage("a", MessageButtons::Ok, "", MessageResult::Ok);
             v.showMessage("a", MessageButtons::Ok, "c");
         },
         true},
        {"prompt instead of message",
         [](FakeView& v) {
             v.expectMessage("a", MessageButtons::Ok, "", MessageResult::Ok);
             v.promptText("a", "", "");
         },
         true},
        {"chooser never opened", [](FakeView& v) { v.expectChooser("x"); }, true},
    };
    for (const Case& c : cases) {
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            // The view and its final check live inside the reporter's scope, so a mismatch at the
            // call and an expectation left over at the end both land in failures. Normal reporting
            // is back before the comparison below.
            FakeView view;
            c.run(view);
            view.verifyScriptDone();
        }
        EXPECT_EQ(failures.size() > 0, c.fails) << c.what;
    }
}

} // namespace
