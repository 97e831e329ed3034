#pragma once
#include "core/Text.h"

#include <cstddef>
#include <functional>

// A text as long as a file can be may not fit in memory: in the 32-bit build a few hundred MB of
// characters exhaust the address space. The texts made for the editor out of files are made through
// here, where running out of memory is a result: no std::bad_alloc or std::length_error reaches the caller.
namespace TextMemory {

// Runs `make`, which builds `text`. False, with `text` empty, when memory ran out on the way.
bool hold(WideText& text, const std::function<void(WideText& text)>& make);

namespace seam {
// From now on a text made by hold() of more than `units` characters fails as if memory ran out; 0 lifts
// the limit. Lets the 64-bit tests stand for the 32-bit build, which cannot hold what they can.
void setLargestText(std::size_t units);
} // namespace seam

} // namespace TextMemory
