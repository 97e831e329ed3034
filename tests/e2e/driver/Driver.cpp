// Starting the program, waiting, and the system hosts file it reads.
#include "tests/e2e/driver/Driver.h"

#include "core/FileIo.h"
#include "core/HostsPaths.h"
#include "core/SystemLibraries.h"
#include "win32/ControlIds.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace driver {

namespace {
// Returned by reference so that setExeUnderTest writes the text exeUnderTest reads. It is empty
// until set.
Text& exeSetting() {
    static Text exe;
    return exe;
}

// Builds the block CreateProcessA takes: NAME=VALUE strings, each with its terminator, closed by
// one more null. Inherited entries that an override names are dropped before the overrides are
// appended, so the new process does not see both values.
std::vector<char> environmentWith(const std::vector<std::pair<Text, Text>>& overrides) {
    std::vector<char> block;
    LPCH current = GetEnvironmentStringsA();
    // The block ends at an empty string; the + 1 steps over each entry's terminator.
    for (const char* entry = current; *entry; entry += std::strlen(entry) + 1) {
        const Text text(entry);
        bool replaced = false;
        // The '=' must stand right after the name, so an override of TEMP leaves TEMPDIR=x alone
        // (its fifth character is D). Case is ignored as Windows does for variable names: PATH
        // replaces Path.
        for (const auto& [name, value] : overrides)
            if (text.size() > name.size() && text[name.size()] == '=' &&
                CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, text.c_str(), static_cast<int>(name.size()),
                               name.c_str(), static_cast<int>(name.size())) == CSTR_EQUAL)
                replaced = true;
        if (!replaced) block.insert(block.end(), text.c_str(), text.c_str() + text.size() + 1);
    }
    FreeEnvironmentStringsA(current);
    for (const auto& [name, value] : overrides) {
        const Text entry = name + "=" + value;
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    }
    block.push_back('\0');
    return block;
}
} // namespace

Text exeUnderTest() {
    if (!exeSetting().empty()) return exeSetting();
    const Text fromEnvironment = HostsPaths::environmentValue("QUILLANE_EXE");
    if (!fromEnvironment.empty()) return fromEnvironment;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    return HostsPaths::runDirectoryOf(HostsPaths::runDirectoryOf(module)) + "\\Quillane.exe";
}

void setExeUnderTest(const Text& path) {
    exeSetting() = path;
}

void figure(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("figure: ", stdout);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    // Flushed at once, so the line is not lost in the buffer if the test process dies later.
    std::fflush(stdout);
}

// A condition that never holds uses up the whole time while messages are still pumped; a bare
// Sleep would leave this thread's windows unanswered.
void pause(DWORD ms) {
    waitUntil([] { return false; }, ms);
}

// PeekMessageA also delivers the callbacks of sendWithoutWaiting, which run only while the sending
// thread is in such a call.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool waitUntil(const std::function<bool()>& ready, DWORD timeoutMs, DWORD pollMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // Tested before the clock, so a timeout of 0 still checks once, and a condition that came
        // true during the last sleep counts. The wait can overrun by one poll plus the time spent
        // in `ready` and the message handlers.
        if (ready()) return true;
        if (GetTickCount64() >= end) return false;
        pumpMessages();
        Sleep(pollMs);
    }
}

std::unique_ptr<Program> Program::start(const Text& exe, const std::vector<std::pair<Text, Text>>& overrides,
                                        const Text& arguments) {
    std::vector<char> environment = environmentWith(overrides);
    // The quotes keep a path with spaces in one piece. CreateProcessA takes the command line as a
    // writable buffer, hence a local copy passed with data().
    Text commandLine = "\"" + exe + "\"" + (arguments.empty() ? Text() : " " + arguments);
    const Text folder = HostsPaths::runDirectoryOf(exe);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Right after a process of the same exe was killed, Wine now and then refuses a new one for a moment:
    // try again until it takes it, and say so.
    int attempt = 0;
    const bool started = waitUntil(
        [&] {
            if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup,
                               &info))
                return true;
            std::fprintf(stderr, "driver: starting %s failed with error %lu (attempt %d)\n", exe.c_str(),
                         static_cast<unsigned long>(GetLastError()), ++attempt);
            return false;
        },
        defaultTimeout, 250);
    if (!started) return nullptr;
    // Only the process handle is kept. While Program holds it, the system cannot give the process
    // id to another process, so searches by processId_ stay with this program.
    const UniqueHandle thread(info.hThread);
    return std::unique_ptr<Program>(new Program(UniqueHandle(info.hProcess), info.dwProcessId));
}

CommandRun runToEnd(const Text& exe, const std::vector<std::pair<Text, Text>>& overrides,
                    const Text& arguments, DWORD timeoutMs) {
    // Returned as it is when the pipe or the start fails: no exit code and no output.
    CommandRun run;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return run;
    const UniqueHandle reading(readEnd);
    UniqueHandle writing(writeEnd);
    // Both ends were made inheritable; the reading end is taken back so that the program does not
    // get a copy of it.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::vector<char> environment = environmentWith(overrides);
    Text commandLine = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    // Both streams share one pipe, so `output` mixes standard output and errors in the order they
    // were written.
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION info{};
    const Text folder = HostsPaths::runDirectoryOf(exe);
    // As Program::start: right after a run of the same exe, Wine now and then refuses a new one for a moment.
    const bool started = waitUntil(
        [&] {
            if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                               folder.empty() ? nullptr : folder.c_str(), &startup, &info))
                return true;
            std::fprintf(stderr, "driver: starting %s failed with error %lu\n", exe.c_str(),
                         static_cast<unsigned long>(GetLastError()));
            return false;
        },
        defaultTimeout, 250);
    if (!started) return run;
    const UniqueHandle process(info.hProcess), thread(info.hThread);
    writing.reset(); // the pipe ends once the program's copy closes
    // Read on a second thread while this one waits for the exit: a program that fills the pipe's
    // buffer would otherwise block in its write and never end.
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        // ReadFile fails once the last writing handle is closed and the pipe is drained, which
        // ends the loop.
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.output.append(buffer, got);
    });
    if (WaitForSingleObject(process.get(), timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        run.exitCode = code;
    } else {
        // TerminateProcess only begins the end, so the wait follows. exitCode stays empty, which
        // tells the caller that the time ran out.
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 60000);
    }
    // The reader appends to `run` by reference, so it must finish before `run` is returned.
    reader.join();
    return run;
}

Program::~Program() {
    // A wait of 0 ms is a poll: WAIT_TIMEOUT means the process still runs.
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.get(), 1);
        // Gone before the next test starts another copy.
        WaitForSingleObject(process_.get(), 60000);
    }
}

HWND Program::mainWindow(DWORD timeoutMs) {
    return waitForWindowOf(processId_, mainWindowClass, {}, timeoutMs);
}

// Also true when the program had already ended by itself; its own exit code then stands.
bool Program::kill(UINT exitCode) {
    TerminateProcess(process_.get(), exitCode);
    return waitForExit(60000).has_value();
}

std::optional<DWORD> Program::waitForExit(DWORD timeoutMs) {
    // The wait comes first because GetExitCodeProcess reports STILL_ACTIVE (259) for a running
    // process, the same as a real exit code of 259.
    if (WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
}

DWORD integrityLevelOf(DWORD processId) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    HANDLE raw = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, &raw)) return 0;
    const UniqueHandle token(raw);
    // DWORD_PTR elements align the buffer for the pointer in TOKEN_MANDATORY_LABEL. The SID it
    // points to lies in this same buffer, so it is read before the buffer goes.
    std::vector<DWORD_PTR> buffer(64);
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(),
                             static_cast<DWORD>(buffer.size() * sizeof(DWORD_PTR)), &size))
        return 0;
    const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    // The level is the last sub-authority: S-1-16-8192 has one, so index 0 gives 8192, medium
    // integrity.
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
}

SystemHostsGuard::SystemHostsGuard() {
    // A negative result means there is no file; the destructor then only deletes what a test has
    // left.
    existed_ = FileIo::getAttributes(path()) >= 0;
    if (!existed_) return;
    saved_ = FileIo::readBytes(path()).bytes;
    // Restored under its own spelling, which a removal in between would otherwise lose.
    WIN32_FIND_DATAA entry{};
    // The search reports the name as the directory stores it, which may differ in case from
    // path().
    UniqueFindHandle search(FindFirstFileA(path().c_str(), &entry));
    if (search) savedPath_ = HostsPaths::runDirectoryOf(path()) + "\\" + entry.cFileName;
}

SystemHostsGuard::~SystemHostsGuard() {
    // Attributes are cleared first, since Windows refuses to delete a read-only file. The delete
    // comes before the write so that the file is created anew under savedPath_'s spelling.
    FileIo::setAttributes(path(), 0);
    FileIo::deleteFile(path());
    if (existed_) FileIo::writeAll(savedPath_.empty() ? path() : savedPath_, saved_);
}

Text SystemHostsGuard::path() {
    return HostsPaths::systemHostsReadPath();
}

void SystemHostsGuard::write(const Text& bytes) {
    FileIo::setAttributes(path(), 0);
    FileIo::writeAll(path(), Bytes(bytes.begin(), bytes.end()));
}

void SystemHostsGuard::remove() {
    FileIo::setAttributes(path(), 0);
    FileIo::deleteFile(path());
}

namespace {
// Messages sent without waiting are numbered; replies come in the order they were sent. A reply may
// arrive after its wait has given up (a box came first), so it leaves its number here rather than in the
// waiting frame.
ULONG_PTR lastReply = 0;
// Called on the thread that sent the message, from within its message calls, so a wait for a reply
// has to pump, as waitUntil does.
void CALLBACK replied(HWND, UINT, ULONG_PTR number, LRESULT) {
    lastReply = number;
}
} // namespace

// Numbers start at 1, which leaves 0 free for failure. A failed send still uses up its number.
ULONG_PTR sendWithoutWaiting(HWND window, UINT message, WPARAM wParam) {
    static ULONG_PTR sent = 0;
    const ULONG_PTR number = ++sent;
    return SendMessageCallbackA(window, message, wParam, 0, replied, number) ? number : 0;
}

bool hasReplied(ULONG_PTR number) {
    // A later reply covers the earlier ones: after reply 6, number 5 counts as answered too. 0
    // would pass at once, so callers test for a failed send first, as clickAndWait does.
    return lastReply >= number;
}

} // namespace driver
