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

// False when a text of `units` characters is not to be made: the limit below holds it back. A text made
// a part at a time is checked here first, as hold() checks a whole one.
bool allows(std::size_t units);

namespace seam {
// From now on a text made by hold(), or checked by allows(), of more than `units` characters fails as if
// memory ran out; 0 lifts the limit. Lets the 64-bit tests stand for the 32-bit build, which cannot hold what
// they can.
void setLargestText(std::size_t units);
} // namespace seam

} // namespace TextMemory
