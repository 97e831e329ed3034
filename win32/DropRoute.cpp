#include "win32/DropRoute.h"

#include "core/Handles.h"
#include "core/SystemLibraries.h"

#include <shellapi.h>

#include <vector>

DropRoute dropRouteFor(DWORD integrityLevel) {
    return integrityLevel > SECURITY_MANDATORY_MEDIUM_RID ? DropRoute::DropFilesMessage
                                                          : DropRoute::OleTarget;
}

DWORD processIntegrityLevel() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return SECURITY_MANDATORY_MEDIUM_RID;
    const UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
    if (size < sizeof(TOKEN_MANDATORY_LABEL)) return SECURITY_MANDATORY_MEDIUM_RID;
    // Pointer-aligned: the label holds a pointer to the SID that follows it in the buffer.
    std::vector<DWORD_PTR> buffer((size + sizeof(DWORD_PTR) - 1) / sizeof(DWORD_PTR));
    if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size))
        return SECURITY_MANDATORY_MEDIUM_RID;
    const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    if (!sid || !IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0) return SECURITY_MANDATORY_MEDIUM_RID;
    return *GetSidSubAuthority(sid, *GetSidSubAuthorityCount(sid) - 1u);
}

void setUpDropRoute(DropRoute route, DropRouteCalls& calls) {
    if (route == DropRoute::OleTarget) {
        calls.registerOleTarget();
        return;
    }
    // A window registered as an OLE target gets no WM_DROPFILES, so the OLE target stays away. The file
    // list crosses into this process with WM_COPYGLOBALDATA, then WM_DROPFILES hands it to the window: those
    // two pass the filter and nothing else, so every other message from below stays out.
    calls.acceptFiles();
    for (UINT message : {static_cast<UINT>(WM_DROPFILES), copyGlobalDataMessage})
        calls.allowMessage(message);
}

void WindowDropRouteCalls::acceptFiles() {
    // What DragAcceptFiles does, without loading the shell, and OLE with it, at start-up.
    SetWindowLongPtrA(window_, GWL_EXSTYLE, GetWindowLongPtrA(window_, GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
}

void WindowDropRouteCalls::allowMessage(UINT message) {
    // In user32 from Windows 7 on, the oldest system the program runs on; looked up all the same, so that
    // the program also starts where it is missing, then only without the hole in the filter.
    static const auto changeFilter = systemFunction<decltype(&ChangeWindowMessageFilterEx)>(
        GetModuleHandleA("user32.dll"), "ChangeWindowMessageFilterEx");
    if (changeFilter) changeFilter(window_, message, MSGFLT_ALLOW, nullptr);
}
