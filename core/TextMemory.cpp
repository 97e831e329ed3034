#include "core/TextMemory.h"

#include <new>
#include <stdexcept>

namespace TextMemory {
namespace {
std::size_t largestText = 0; // no limit but memory's own
} // namespace

namespace seam {
void setLargestText(std::size_t units) {
    largestText = units;
}
} // namespace seam

bool allows(std::size_t units) {
    return largestText == 0 || units <= largestText;
}

bool hold(WideText& text, const std::function<void(WideText&)>& make) {
    try {
        make(text);
        if (allows(text.size())) return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    WideText().swap(text);
    return false;
}

} // namespace TextMemory
