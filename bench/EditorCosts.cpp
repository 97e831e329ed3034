// Prints what the controller alone costs in a hosts text of 500,000 lines, with no window: a keystroke,
// switching entries, and matching an edited text to the file's bytes for a save. scripts/bench runs it
// after its table; it fails when the text is not kept or a save's new bytes grow past the edits.
#include "editor/EditorController.h"
#include "tests/support/FakeView.h"

#include <windows.h>

#include <cstdio>
#include <vector>

// <chrono> does not compile with the GBK execution character set of GCC 12, so the counter is used.
namespace {

long long now() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

double millisecondsSince(long long start) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now() - start) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

} // namespace

int main() {
    constexpr int lines = 500000;
    constexpr int keystrokes = 2000;
    Text text;
    text.reserve(static_cast<std::size_t>(lines) * 32);
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "127.0.0.1 host%06d.example\r\n", i);
        text += line;
    }

    FakeView view;
    EditorController controller(view);
    long long start = now();
    controller.setEditorText(TextSource::detected(Bytes(text.begin(), text.end())));
    std::printf("lines %d, bytes %zu\n", lines, text.size());
    std::printf("start-up setEditorText: %.2f ms\n", millisecondsSince(start));

    // A keystroke changes the control's text in place; the controller hears only of the change.
    start = now();
    for (int i = 0; i < keystrokes; ++i) {
        wchar_t& c = view.editor[static_cast<std::size_t>(i) * 7 % view.editor.size()];
        if (c != L'\r' && c != L'\n') c = L'x';
        controller.onEditorTextChanged();
    }
    const double typing = millisecondsSince(start);
    std::printf("keystroke under entry 0: %.3f us each (%d keystrokes, %d editor reads)\n",
                typing * 1000.0 / keystrokes, keystrokes, view.editorReads);

    start = now();
    const WideText copy = view.editorText();
    std::printf("one copy of the editor text, for comparison: %.2f ms\n", millisecondsSince(start));

    start = now();
    view.selection = 1;
    controller.onListSelectionChanged();
    view.selection = 0;
    controller.onListSelectionChanged();
    std::printf("switch to the preset and back: %.2f ms, text kept: %s\n", millisecondsSince(start),
                view.editor == copy ? "yes" : "NO");

    // What a save costs to match the edited text to the file by lines, for edits of different spread.
    const TextSource source = controller.shownSource();
    const WideText original = source.decoded();
    std::vector<std::size_t> lineStarts = {0};
    for (std::size_t at = 0; (at = original.find(L'\n', at)) != WideText::npos;)
        lineStarts.push_back(++at);
    const auto lineStart = [&](std::size_t line) { return lineStarts[line]; };
    struct Edit {
        const char* name;
        std::vector<std::size_t> lines; // each gets one character typed at its start
    } edits[] = {{"one at the end", {lines - 1}},
                 {"two far apart", {0, lines - 1}},
                 {"twenty scattered", {}},
                 {"every line", {}}};
    for (int i = 0; i < 20; ++i)
        edits[2].lines.push_back(static_cast<std::size_t>(i) * (lines / 20) + 7);
    bool kept = true;
    for (const Edit& edit : edits) {
        WideText edited = original;
        if (edit.lines.empty()) {
            for (wchar_t& c : edited)
                if (c == L'h') c = L'H';
        }
        for (auto at = edit.lines.rbegin(); at != edit.lines.rend(); ++at)
            edited.insert(lineStart(*at), 1, L'#');
        start = now();
        const EditedBytes pieces = source.splice(edited);
        const double took = millisecondsSince(start);
        std::printf("save, %s: %.2f ms to match, %zu pieces, %zu new bytes\n", edit.name, took,
                    pieces.pieces.size(), pieces.fresh.size());
        kept = kept && (edit.lines.empty() || pieces.fresh.size() < 64 * edit.lines.size());
    }
    return view.editor == copy && kept ? 0 : 1;
}
