#include "core/Worker.h"

#include "core/Handles.h"

#include <windows.h>

#include <memory>

namespace {
DWORD WINAPI runRoutine(LPVOID parameter) {
    std::unique_ptr<std::function<void()>> routine(static_cast<std::function<void()>*>(parameter));
    (*routine)();
    return 0;
}
} // namespace

void startWorker(std::function<void()> routine) {
    auto owned = std::make_unique<std::function<void()>>(std::move(routine));
    UniqueHandle thread(CreateThread(nullptr, 0, runRoutine, owned.get(), 0, nullptr));
    if (thread) owned.release(); // the thread owns the routine now
}
