#pragma once
#include "editor/EditorView.h"

#include <deque>
#include <functional>
#include <vector>

// An in-memory window. Its dialogs answer from a script: each call must match the next scripted entry
// byte for byte; an unscripted call, a mismatch or an entry left over at the end fails the test.
class FakeView : public EditorView {
  public:
    FakeView();

    // `during` runs while the dialog is up, before it answers (a file changed meanwhile, a state checked).
    FakeView& expectMessage(const Text& text, MessageButtons buttons, const Text& caption,
                            MessageResult answer, std::function<void()> during = {});
    FakeView& expectPrompt(const Text& prompt, const Text& caption, const Text& answer);
    FakeView& expectChooser(const Text& answer, std::function<void()> during = {});
    // Fails the test for every scripted call that never came, and forgets them.
    void verifyScriptDone();

    WideText editorText() override;
    void writeEditorText(WideText text) override;
    void setEditorReadOnly(bool readOnly) override { editorReadOnly = readOnly; }
    bool isManualEditChecked() override { return manualEditChecked; }
    void setSaveProfileEnabled(bool enabled) override { saveProfileEnabled = enabled; }
    int listSelection() override { return selection; }
    void setListSelection(int index) override;
    Text listEntryText(int index) override;
    int appendListEntry(const Text& text) override;
    void removeListEntry(int index) override;
    MessageResult showMessage(const Text& text, MessageButtons buttons,
                              const Text& caption = Text()) override;
    Text promptText(const Text& prompt, const Text& caption, const Text& initial) override;
    Text chooseFileToOpen() override;
    // Fetches at once, for real (the tests serve their lists on the loopback address), and hands the
    // result on before returning; false while `fetchBusy`.
    bool downloadList(const Text& address, std::function<void(ListDownload::Result)> done) override;

    // The window's state, open to the test; it starts as the window's initial state.
    std::vector<Text> entries;
    int selection = 0;
    WideText editor;
    bool editorReadOnly = true;
    bool manualEditChecked = false;
    bool saveProfileEnabled = false;
    int editorWrites = 0;
    int editorReads = 0;
    std::vector<Text> downloads; // every address fetched, in order
    bool fetchBusy = false;
    // Every dialog call in order, described with its exact bytes.
    std::vector<Text> dialogs;

  private:
    enum class Kind { Message, Prompt, Chooser };
    struct Step {
        Kind kind;
        Text text, caption;
        MessageButtons buttons = MessageButtons::Ok;
        MessageResult result = MessageResult::Ok;
        Text answer;
        std::function<void()> during;
    };
    // The next scripted step when it is of `kind`; otherwise the test fails and there is none.
    bool nextStep(Kind kind, const Text& description, Step& step);

    std::deque<Step> script_;
};
