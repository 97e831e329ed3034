// Real key input for the foreground window.
#include "tests/e2e/driver/Driver.h"

namespace driver {

namespace {
void sendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}
} // namespace

bool bringToForeground(HWND window) {
    // The target handles its activation on its own thread: wait until its focus has settled too.
    return waitUntil([&] {
        if (GetForegroundWindow() != window) SetForegroundWindow(window);
        HWND focus = focusOf(window);
        return GetForegroundWindow() == window && focus && (focus == window || IsChild(window, focus));
    });
}

// The key events queue in order behind each other; callers wait for the effect they need.
void pressKey(WORD key, bool shift, bool control) {
    if (control) sendKey(VK_CONTROL, false);
    if (shift) sendKey(VK_SHIFT, false);
    sendKey(key, false);
    sendKey(key, true);
    if (shift) sendKey(VK_SHIFT, true);
    if (control) sendKey(VK_CONTROL, true);
}

void typeText(const char* letters) {
    for (const char* c = letters; *c; ++c) {
        const WORD key = static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        sendKey(key, false);
        sendKey(key, true);
    }
}

void typeCharacters(const WideText& text) {
    for (const wchar_t unit : text) {
        INPUT input[2]{};
        for (INPUT& event : input) {
            event.type = INPUT_KEYBOARD;
            event.ki.wScan = static_cast<WORD>(unit);
            event.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
}

} // namespace driver
