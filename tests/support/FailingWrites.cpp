#include "tests/support/FailingWrites.h"

#include "core/FileIo.h"

#include <windows.h>

namespace {

int passingLeft = 0;

bool writeOrFail(void* file, const char* data, unsigned long size, unsigned long* written) {
    const bool passes = passingLeft-- > 0;
    DWORD done = 0;
    const BOOL ok = WriteFile(static_cast<HANDLE>(file), data, passes ? size : size / 2, &done, nullptr);
    *written = done;
    if (passes) return ok != FALSE;
    SetLastError(ERROR_DISK_FULL);
    return false;
}

} // namespace

FailingWrites::FailingWrites(int passing) {
    passingLeft = passing;
    FileIo::seam::setLowLevelWrite(writeOrFail);
}

FailingWrites::~FailingWrites() {
    FileIo::seam::setLowLevelWrite(nullptr);
}
