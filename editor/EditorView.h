#pragma once
#include "core/ListDownload.h"
#include "core/Text.h"
#include "core/TextMemory.h"
#include "core/TextSource.h"
#include "editor/MessageView.h"

#include <functional>
#include <utility>

// The window operations that the controller and the commands use. MainWindow realises them on Win32
// controls; tests realise them in memory.
class EditorView : public MessageView {
  public:
    // The editor shows every text in UTF-16, whatever its file's encoding.
    virtual WideText editorText() = 0;
    // Replaces the whole editor text; does not by itself run the controller's text-changed reaction.
    virtual void writeEditorText(WideText text) = 0;
    // The same with the characters of `source`; false, with nothing changed, when they cannot be held.
    // A window that can put them in a part at a time does so, without a whole copy beside its own.
    virtual bool writeEditorSource(const TextSource& source) {
        WideText text;
        if (!TextMemory::hold(text, [&source](WideText& decoded) { decoded = source.decoded(); }))
            return false;
        writeEditorText(std::move(text));
        return true;
    }
    virtual void setEditorReadOnly(bool readOnly) = 0;
    virtual bool isManualEditChecked() = 0;
    virtual void setSaveProfileEnabled(bool enabled) = 0;

    // -1 when nothing is selected.
    virtual int listSelection() = 0;
    // Clamped to -1 .. count-1; does not run the selection-changed reaction.
    virtual void setListSelection(int index) = 0;
    // The empty text for any index outside 0 .. count-1.
    virtual Text listEntryText(int index) = 0;
    // Appends at the end and returns the new index; the selection does not move.
    virtual int appendListEntry(const Text& text) = 0;
    virtual void removeListEntry(int index) = 0;

    // OK gives the typed text unchanged, Cancel gives `initial`.
    virtual Text promptText(const Text& prompt, const Text& caption, const Text& initial) = 0;
    // The full path chosen, or the empty text when cancelled.
    virtual Text chooseFileToOpen() = 0;

    // Fetches a published list on a worker while the window stays live, its progress in the profile
    // list's caption. `done` runs on the UI thread once the fetch has ended and no box of the window is
    // up. False, with nothing started, while another fetch runs.
    virtual bool downloadList(const Text& address, std::function<void(ListDownload::Result)> done) = 0;
};
