#include "tests/support/FakeView.h"

#include "core/BuiltinTexts.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
const char* name(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return "Ok";
    case MessageButtons::OkCancel:
        return "OkCancel";
    case MessageButtons::YesNoCancel:
        return "YesNoCancel";
    case MessageButtons::YesNo:
        return "YesNo";
    }
    return "?";
}
} // namespace

FakeView::FakeView() {
    const auto& fixed = BuiltinTexts::initialListItems();
    entries.assign(fixed.begin(), fixed.end());
}

FakeView& FakeView::expectMessage(const Text& text, MessageButtons buttons, const Text& caption,
                                  MessageResult answer, std::function<void()> during) {
    script_.push_back({Kind::Message, text, caption, buttons, answer, Text(), std::move(during)});
    return *this;
}

FakeView& FakeView::expectPrompt(const Text& prompt, const Text& caption, const Text& answer) {
    script_.push_back({Kind::Prompt, prompt, caption, MessageButtons::Ok, MessageResult::Ok, answer, {}});
    return *this;
}

FakeView& FakeView::expectChooser(const Text& answer, std::function<void()> during) {
    script_.push_back(
        {Kind::Chooser, Text(), Text(), MessageButtons::Ok, MessageResult::Ok, answer, std::move(during)});
    return *this;
}

void FakeView::verifyScriptDone() {
    for (const Step& step : script_)
        ADD_FAILURE() << "scripted dialog never shown: \"" << step.text << "\" caption \"" << step.caption
                      << "\"";
    script_.clear();
}

bool FakeView::nextStep(Kind kind, const Text& description, Step& step) {
    dialogs.push_back(description);
    if (script_.empty()) {
        ADD_FAILURE() << "unscripted dialog: " << description << " (dialog " << dialogs.size() << ")";
        return false;
    }
    if (script_.front().kind != kind) {
        ADD_FAILURE() << "dialog of another kind than scripted: " << description << " (scripted: \""
                      << script_.front().text << "\")";
        script_.pop_front();
        return false;
    }
    step = std::move(script_.front());
    script_.pop_front();
    return true;
}

WideText FakeView::editorText() {
    ++editorReads;
    return editor;
}

void FakeView::writeEditorText(WideText text) {
    ++editorWrites;
    editor = std::move(text);
}

void FakeView::setListSelection(int index) {
    const int count = static_cast<int>(entries.size());
    selection = index >= count ? count - 1 : (index < -1 ? -1 : index);
}

Text FakeView::listEntryText(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return Text();
    return entries[static_cast<std::size_t>(index)];
}

int FakeView::appendListEntry(const Text& text) {
    entries.push_back(text);
    return static_cast<int>(entries.size()) - 1;
}

void FakeView::removeListEntry(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    entries.erase(entries.begin() + index);
    // As LB_DELETESTRING: removing the selected entry leaves nothing selected; one above it moves it up.
    if (index == selection)
        selection = -1;
    else if (index < selection)
        --selection;
}

MessageResult FakeView::showMessage(const Text& text, MessageButtons buttons, const Text& caption) {
    Step step;
    if (!nextStep(Kind::Message, "message \"" + text + "\" " + name(buttons) + " caption \"" + caption + "\"",
                  step))
        return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
    EXPECT_EQ(text, step.text);
    EXPECT_EQ(buttons, step.buttons) << "message \"" << text << "\"";
    EXPECT_EQ(caption, step.caption) << "message \"" << text << "\"";
    if (step.during) step.during();
    return step.result;
}

Text FakeView::promptText(const Text& prompt, const Text& caption, const Text& initial) {
    Step step;
    if (!nextStep(Kind::Prompt, "prompt \"" + prompt + "\" caption \"" + caption + "\"", step))
        return initial;
    EXPECT_EQ(prompt, step.text);
    EXPECT_EQ(caption, step.caption) << "prompt \"" << prompt << "\"";
    EXPECT_EQ(initial, "") << "prompt \"" << prompt << "\"";
    return step.answer;
}

Text FakeView::chooseFileToOpen() {
    Step step;
    if (!nextStep(Kind::Chooser, "file chooser", step)) return Text();
    if (step.during) step.during();
    return step.answer;
}

bool FakeView::downloadList(const Text& address, std::function<void(ListDownload::Result)> done) {
    if (fetchBusy) return false;
    downloads.push_back(address);
    ListDownload::Limits limits;
    limits.allowLoopbackHttp = true;
    done(ListDownload::fetch(address, {}, limits));
    return true;
}
