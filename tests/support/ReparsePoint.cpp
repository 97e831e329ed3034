#include "tests/support/ReparsePoint.h"

#include "core/FileIo.h"

#include <windows.h>

namespace {

Text linkedPath;
int linkedQueries = 0;

bool queryWithLink(const Text& path, void* handle, unsigned long* attributes, unsigned long* links) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &information)) return false;
    *attributes = information.dwFileAttributes;
    *links = information.nNumberOfLinks;
    if (path == linkedPath) {
        *attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        ++linkedQueries;
    }
    return true;
}

} // namespace

ReparsePointAt::ReparsePointAt(const Text& path) {
    linkedPath = path;
    linkedQueries = 0;
    FileIo::seam::setPlaceQuery(queryWithLink);
}

ReparsePointAt::~ReparsePointAt() {
    FileIo::seam::setPlaceQuery(nullptr);
    linkedPath.clear();
}

int ReparsePointAt::queries() const {
    return linkedQueries;
}
