// Starts Quillane, the floor program and Wine's notepad in turn on the same hosts file and measures them
// from outside, through window messages and keys only, as a user's input would reach them. Prints one table
// row per figure: figure, size, Quillane, floor, ratio (median of the per-run ratios), notepad. "window
// shown" runs from the process start to its main window being visible. A longest block is the longest stretch
// in which the program gives no answer to a WM_NULL sent from here, the stretch before its window first shows
// included: from the process start to the whole text, and from the first click of the switch to the first
// text back.
//
// Usage: BenchHarness.exe --label L --hosts FILE --second FILE --windir DIR --runs N --keys N
//                         [--figures switch,keys,save,find] [--quillane EXE] [--before EXE] [--floor EXE]
//                         [--notepad EXE] [--out FILE] [--find TEXT]
// FILE is the system hosts file the programs load; the second file is the profile (Quillane's `diy`
// holds a copy of it as its only profile) and the floor's switch target; DIR is where saves land. --before
// is an earlier build of Quillane, measured in the same runs and shown in two more columns. TEXT is looked
// for in Quillane's editor with F3, from the top: the bench passes the file's last host name.
#include "bench/FloorMessages.h"
#include "core/Clock.h"
#include "core/FileIo.h"
#include "core/Handles.h"
#include "core/TextEncoding.h"
#include "tests/e2e/driver/Driver.h"
#include "win32/ControlIds.h"

#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::fflush(stderr);
    ExitProcess(1);
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The file's ANSI text, up to its first zero byte; an empty file gives the empty text.
std::string readWhole(const std::string& path) {
    const FileIo::BytesRead read = FileIo::readBytes(path);
    if (read.result != FileIo::ReadResult::Read) fail("cannot read " + path);
    const Bytes& bytes = read.bytes;
    return std::string(bytes.data(), textByteCount(bytes.data(), bytes.size(), TextEncoding::Ansi));
}

// The characters of an ANSI text, as an edit control holds them.
LRESULT characters(const std::string& text) {
    return MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
}

// The lengths an editor may report once it holds the whole file, in characters: the text as it is, or
// with every lone LF widened to CR LF (an editor that normalises line ends).
std::vector<LRESULT> loadedLengths(const std::string& text) {
    LRESULT loneLf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++loneLf;
    std::vector<LRESULT> lengths{characters(text)};
    if (loneLf) lengths.push_back(lengths.front() + loneLf);
    return lengths;
}

struct Options {
    std::string label, hosts, second, windir, quillane, before, floor, notepad, out, find;
    std::string figures =
        "switch,keys,save,find"; // besides start to ready and the peak, which every run gives
    int runs = 5, keys = 50;

    bool wants(const char* figure) const {
        return ("," + figures + ",").find("," + std::string(figure) + ",") != std::string::npos;
    }
};

Options parse(int argc, char** argv) {
    Options o;
    std::map<std::string, std::string*> texts{
        {"--label", &o.label},     {"--hosts", &o.hosts},       {"--second", &o.second},
        {"--windir", &o.windir},   {"--quillane", &o.quillane}, {"--before", &o.before},
        {"--floor", &o.floor},     {"--notepad", &o.notepad},   {"--out", &o.out},
        {"--figures", &o.figures}, {"--find", &o.find}};
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (texts.count(key))
            *texts[key] = argv[i + 1];
        else if (key == "--runs")
            o.runs = std::max(1, atoi(argv[i + 1]));
        else if (key == "--keys")
            o.keys = std::max(1, atoi(argv[i + 1]));
        else
            fail("unknown option " + key);
    }
    if (o.label.empty() || o.hosts.empty() || o.second.empty() || o.windir.empty())
        fail("--label, --hosts, --second and --windir are needed");
    return o;
}

// A program under measurement: started through the driver, with the time of its start and, once it
// is ready, its window and editor.
struct Child {
    std::unique_ptr<driver::Program> program;
    double started = 0;
    HWND main = nullptr;
    HWND editor = nullptr;
};

void launch(Child& child, const std::string& exe, const std::string& arguments, const Options& o) {
    child.started = secondsNow();
    // Saves go to the throw-away Windows folder.
    child.program = driver::Program::start(exe, {{"windir", o.windir}}, arguments);
    if (!child.program) fail("cannot start " + exe);
}

bool isMultiLineEdit(HWND window) {
    return driver::hasClass(window, "Edit") && (GetWindowLongPtrA(window, GWL_STYLE) & ES_MULTILINE);
}

// Visibility too: a program may hide its editor while it works on it.
bool isEditor(HWND window) {
    return isMultiLineEdit(window) && IsWindowVisible(window);
}

// The program's visible window that holds the editor.
HWND shownMainWindow(DWORD processId) {
    return driver::findWindowOf(processId, nullptr,
                                [](HWND top) { return driver::findChild(top, isMultiLineEdit) != nullptr; });
}

// Looking for a program's window walks every top-level window and its children, at a cost to the system
// the program also uses: done every millisecond it slowed a program that sets its text before it shows by
// a fifth (the floor), and not one that shows first. Ten milliseconds is fine enough a step.
constexpr DWORD windowSearchStepMs = 10;

// Pings the program's main window from another thread, from a given moment until stopped, and keeps the
// longest stretch between two answers; the first stretch starts at that moment.
class Pinger {
  public:
    Pinger(DWORD processId, double from) : processId_(processId), lastAnswer_(from) {
        thread_ = std::thread([this] { run(); });
    }
    ~Pinger() { stop(); }
    Pinger(const Pinger&) = delete;
    Pinger& operator=(const Pinger&) = delete;

    // Seconds of the longest stretch, the one up to a last answer taken now included.
    double stop() {
        if (thread_.joinable()) {
            stopping_ = true;
            thread_.join();
        }
        return longest_;
    }

  private:
    void run() {
        HWND main = nullptr;
        for (bool last = false; !last;) {
            last = stopping_;
            if (!main) main = shownMainWindow(processId_);
            DWORD_PTR ignored = 0;
            if (main && SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 600000, &ignored)) {
                const double answered = secondsNow();
                longest_ = std::max(longest_, answered - lastAnswer_);
                lastAnswer_ = answered;
            }
            if (!last) Sleep(main ? 1 : windowSearchStepMs);
        }
    }

    DWORD processId_;
    double lastAnswer_;
    double longest_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The visible multi-line edit control of a visible top-level window of the process: the editor.
bool findEditor(Child& child) {
    HWND editor = nullptr;
    child.main = driver::findWindowOf(child.program->processId(), nullptr, [&](HWND top) {
        return (editor = driver::findChild(top, isEditor)) != nullptr;
    });
    child.editor = editor;
    return child.main != nullptr;
}

// Asked in the editor's own character set: asked in the other one, the system converts the whole text to
// count it, a cost of the harness's and not of the program's (the inputs are ASCII, so both counts agree).
LRESULT textLength(HWND editor) {
    DWORD_PTR length = 0;
    const auto ask = IsWindowUnicode(editor) ? SendMessageTimeoutW : SendMessageTimeoutA;
    if (!ask(editor, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 600000, &length))
        fail("the editor does not answer");
    return static_cast<LRESULT>(length);
}

// Polls finely: the figures are read from these waits.
void waitUntil(const std::function<bool()>& done, double timeout, const std::string& what,
               DWORD everyMs = 1) {
    if (!driver::waitUntil(done, static_cast<DWORD>(timeout * 1000), everyMs))
        fail("timed out waiting for " + what);
}

// Seconds from the process start until its main window is visible.
double waitShown(const Child& child) {
    waitUntil(
        [&] {
            if (child.program->waitForExit(0)) fail("the program ended before its window showed");
            return shownMainWindow(child.program->processId()) != nullptr;
        },
        600, "the window to show", windowSearchStepMs);
    return secondsNow() - child.started;
}

// Seconds from process start until the window is visible and its editor holds the whole text.
double waitReady(Child& child, const std::vector<LRESULT>& lengths) {
    waitUntil(
        [&] {
            if (child.program->waitForExit(0)) fail("the program ended before its window was ready");
            return findEditor(child);
        },
        600, "the window", windowSearchStepMs);
    waitUntil(
        [&] {
            LRESULT length = textLength(child.editor);
            return std::find(lengths.begin(), lengths.end(), length) != lengths.end();
        },
        600, "the whole text in the editor");
    return secondsNow() - child.started;
}

// Until the editor holds one of `lengths` (see loadedLengths).
double waitLength(HWND editor, const std::vector<LRESULT>& lengths, const std::string& what) {
    waitUntil(
        [&] {
            const LRESULT length = textLength(editor);
            return std::find(lengths.begin(), lengths.end(), length) != lengths.end();
        },
        600, what);
    return secondsNow();
}

HWND control(HWND main, int id) {
    HWND found = driver::findControl(main, id);
    if (!found) fail("no control " + std::to_string(id));
    return found;
}

// A message box of the process showing `text`.
HWND findBox(DWORD processId, const char* text) {
    return driver::findWindowOf(processId, "#32770", [&](HWND box) {
        char shown[256] = {};
        return GetDlgItemTextA(box, 0xFFFF, shown, sizeof shown) && lstrcmpA(shown, text) == 0;
    });
}

// Milliseconds of each keystroke typed at the end of the text: the character, the control's own work, the
// parent's reaction to EN_CHANGE (all inside the sent WM_CHAR) and the repaint.
std::vector<double> typeKeys(HWND editor, int count) {
    LRESULT before = textLength(editor);
    SendMessageA(editor, EM_SETSEL, before, before);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        double start = secondsNow();
        DWORD_PTR ignored;
        if (!SendMessageTimeoutA(editor, WM_CHAR, 'a' + i % 26, 1, SMTO_NORMAL, 600000, &ignored))
            fail("the editor does not take keystrokes");
        RedrawWindow(editor, nullptr, nullptr, RDW_UPDATENOW);
        times.push_back((secondsNow() - start) * 1000);
    }
    if (textLength(editor) != before + count) fail("the keystrokes did not all reach the text");
    return times;
}

// The line of the editor's selection start, which a found match moves; the character positions of a
// large text do not fit the halves of EM_GETSEL's answer.
LRESULT selectionLine(HWND editor) {
    return SendMessageA(editor, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0);
}

// Milliseconds of each F3 from the top of the text to a match of `what`, which the Find dialog is given
// first: from the key to the selection on the match, the search through the editor's characters and the
// scroll included.
std::vector<double> findNextTimes(const Child& child, const std::string& what, int count) {
    const DWORD processId = child.program->processId();
    if (!driver::bringToForeground(child.main)) fail("the window does not come to the front");
    driver::pressKey('F', false, true);
    HWND find = driver::waitForFindDialog(processId);
    if (!find) fail("no Find dialog");
    driver::setEditText(GetDlgItem(find, driver::FindDialogId::what), what);
    SendMessageA(child.editor, EM_SETSEL, 0, 0);
    driver::answer(find, IDOK);
    waitUntil([&] { return selectionLine(child.editor) > 0; }, 60, "the first match");
    driver::answer(find, IDCANCEL);
    waitUntil([&] { return !IsWindow(find); }, 60, "the Find dialog to close");
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        SendMessageA(child.editor, EM_SETSEL, 0, 0);
        if (!driver::bringToForeground(child.main)) fail("the window does not come to the front");
        const double start = secondsNow();
        driver::pressKey(VK_F3);
        waitUntil([&] { return selectionLine(child.editor) > 0; }, 60, "the match of F3");
        times.push_back((secondsNow() - start) * 1000);
    }
    return times;
}

// One run's figures of one program; a missing figure stays empty.
struct RunFigures {
    std::optional<double> shown, block, ready, findNext, keystroke, switching, switchBlock, save,
        saveFromEditor, peakMb;
};

using Figure = std::optional<double> RunFigures::*;

double peakWorkingSetMb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Quillane and the floor go through the same steps: ready, switch to the second text and back, keystrokes
// at the end of the first text, save, then the peak working set of the whole run.
// `exe` is a build of Quillane, or empty for the floor.
RunFigures runEditor(const std::string& exe, const Options& o, LRESULT first,
                     const std::vector<LRESULT>& second) {
    RunFigures figures;
    Child child;
    const bool quillane = !exe.empty();
    if (quillane)
        launch(child, exe, "", o);
    else
        launch(child, o.floor, "\"" + o.hosts + "\" \"" + o.second + "\"", o);
    Pinger startPings(child.program->processId(), child.started);
    figures.shown = waitShown(child);
    figures.ready = waitReady(child, {first});
    figures.block = startPings.stop();

    if (quillane && o.wants("find") && !o.find.empty())
        figures.findNext = median(findNextTimes(child, o.find, 5));

    HWND list = nullptr;
    if (quillane && o.wants("switch")) {
        list = driver::findControl(child.main, ControlId::profileList);
        if (!list) fail("no profile list");
        // The listing worker appends the profile after the window shows.
        waitUntil([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) >= 3; }, 60, "the profile in the list");
    }
    if (o.wants("switch")) {
        double start = secondsNow();
        Pinger switchPings(child.program->processId(), start);
        if (quillane)
            driver::clickListEntry(list, 2);
        else
            PostMessageA(child.main, floor_messages::showSecond, 0, 0);
        waitLength(child.editor, second, "the profile's text");
        if (quillane)
            driver::clickListEntry(list, 0);
        else
            PostMessageA(child.main, floor_messages::showFirst, 0, 0);
        figures.switching = waitLength(child.editor, {first}, "the text back") - start;
        figures.switchBlock = switchPings.stop();
    }

    if (quillane) {
        PostMessageA(control(child.main, ControlId::manualEditBox), BM_CLICK, 0, 0);
        waitUntil([&] { return !(GetWindowLongPtrA(child.editor, GWL_STYLE) & ES_READONLY); }, 60,
                  "the editor to unlock");
    } else {
        SendMessageA(child.editor, EM_SETREADONLY, FALSE, 0);
    }
    if (o.wants("keys")) figures.keystroke = median(typeKeys(child.editor, o.keys));
    if (!o.wants("save")) {
        figures.peakMb = peakWorkingSetMb(child.program->process());
        return figures;
    }

    // Seconds from the request until "保存完成" is up; the box is then closed.
    auto timeSave = [&](auto post) {
        double start = secondsNow();
        post();
        HWND box = nullptr;
        waitUntil([&] { return (box = findBox(child.program->processId(), "保存完成")) != nullptr; }, 600,
                  "\"保存完成\"");
        double seconds = secondsNow() - start;
        driver::answer(box, IDOK);
        waitUntil([&] { return !IsWindow(box); }, 60, "the box to close");
        return seconds;
    };
    if (quillane) {
        // Quillane's save always reads the editor's text first: one figure for both rows.
        figures.save =
            timeSave([&] { PostMessageA(control(child.main, ControlId::saveSystemButton), BM_CLICK, 0, 0); });
        figures.saveFromEditor = figures.save;
    } else {
        figures.save = timeSave([&] { PostMessageA(child.main, floor_messages::save, 0, 0); });
        figures.saveFromEditor =
            timeSave([&] { PostMessageA(child.main, floor_messages::saveFromEditor, 0, 0); });
    }

    figures.peakMb = peakWorkingSetMb(child.program->process());
    return figures;
}

RunFigures runNotepad(const Options& o, const std::vector<LRESULT>& lengths) {
    RunFigures figures;
    Child child;
    launch(child, o.notepad, "\"" + o.hosts + "\"", o);
    Pinger startPings(child.program->processId(), child.started);
    figures.shown = waitShown(child);
    figures.ready = waitReady(child, lengths);
    figures.block = startPings.stop();
    figures.peakMb = peakWorkingSetMb(child.program->process());
    return figures;
}

std::string show(double value, double scale, const char* unit) {
    if (value < 0) return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f %s", value * scale < 10 ? 2 : 1, value * scale, unit);
    return buffer;
}

} // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    const std::string first = readWhole(o.hosts);
    const LRESULT firstLength = characters(first);
    // The profile as published may have LF lines, which Quillane's editor shows as CR LF.
    const std::vector<LRESULT> secondLength = loadedLengths(readWhole(o.second));
    const std::vector<LRESULT> notepadLengths = loadedLengths(first);
    if (std::find(secondLength.begin(), secondLength.end(), firstLength) != secondLength.end())
        fail("the two texts must differ in length, or a switch cannot be seen");

    std::vector<RunFigures> quillane, floor, notepad, before;
    for (int run = 1; run <= o.runs; ++run) {
        // Alternate the order so that no program always runs on a machine warmed by another.
        std::vector<int> order{0, 1, 2, 3};
        std::rotate(order.begin(), order.begin() + (run - 1) % 4, order.end());
        for (int program : order) {
            if (program == 0 && !o.quillane.empty())
                quillane.push_back(runEditor(o.quillane, o, firstLength, secondLength));
            if (program == 1 && !o.floor.empty())
                floor.push_back(runEditor(std::string(), o, firstLength, secondLength));
            if (program == 2 && !o.notepad.empty()) notepad.push_back(runNotepad(o, notepadLengths));
            if (program == 3 && !o.before.empty())
                before.push_back(runEditor(o.before, o, firstLength, secondLength));
        }
        std::fprintf(stderr, "bench: %s run %d/%d done\n", o.label.c_str(), run, o.runs);
        std::fflush(stderr);
    }

    struct Row {
        const char* name;
        Figure figure;
        double scale;
        const char* unit;
        bool withNotepad;
    };
    const Row rows[] = {{"window shown", &RunFigures::shown, 1, "s", true},
                        {"longest block", &RunFigures::block, 1, "s", true},
                        {"start to ready", &RunFigures::ready, 1, "s", true},
                        {"find next", &RunFigures::findNext, 1, "ms", false},
                        {"keystroke", &RunFigures::keystroke, 1, "ms", false},
                        {"switch and back", &RunFigures::switching, 1, "s", false},
                        {"switch, block", &RunFigures::switchBlock, 1, "s", false},
                        {"save to system", &RunFigures::save, 1000, "ms", false},
                        {"save, text read", &RunFigures::saveFromEditor, 1000, "ms", false},
                        {"peak working set", &RunFigures::peakMb, 1, "MB", true}};
    std::string table;
    for (const Row& row : rows) {
        auto values = [&](const std::vector<RunFigures>& runs) {
            std::vector<double> v;
            for (const RunFigures& r : runs)
                if ((r.*row.figure).has_value()) v.push_back(*(r.*row.figure));
            return v;
        };
        std::vector<double> q = values(quillane), f = values(floor), n = values(notepad), b = values(before);
        auto ratio = [&](const std::vector<double>& program) {
            std::vector<double> ratios;
            for (size_t i = 0; i < std::min(program.size(), f.size()); ++i)
                if (f[i] > 0) ratios.push_back(program[i] / f[i]);
            char text[32] = "-";
            if (!ratios.empty()) std::snprintf(text, sizeof text, "%.2f", median(ratios));
            return std::string(text);
        };
        auto shown = [&](const std::vector<double>& v) {
            return show(v.empty() ? -1 : median(v), row.scale, row.unit);
        };
        char line[256];
        std::snprintf(line, sizeof line, "%-17s %-9s %12s %12s %6s %12s", row.name, o.label.c_str(),
                      shown(q).c_str(), shown(f).c_str(), ratio(q).c_str(),
                      row.withNotepad ? shown(n).c_str() : "-");
        table += line;
        if (!o.before.empty()) {
            std::snprintf(line, sizeof line, " %12s %6s", shown(b).c_str(), ratio(b).c_str());
            table += line;
        }
        table += "\n";
    }
    std::fputs(table.c_str(), stdout);
    std::fflush(stdout);
    if (!o.out.empty()) {
        const UniqueHandle file(
            CreateFileA(o.out.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (!file ||
            !WriteFile(file.get(), table.data(), static_cast<DWORD>(table.size()), &written, nullptr))
            fail("cannot write " + o.out);
    }
    return 0;
}
