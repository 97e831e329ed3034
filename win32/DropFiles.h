#pragma once
#include "core/Text.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <vector>

// A file list handed over as a DROPFILES block (the memory behind an HDROP) may come from any process
// that can post to the window: it is read only inside its own bounds, and taken only when every rule
// below holds.
constexpr std::size_t largestDropBlock = 1 << 20;
constexpr std::size_t mostDroppedNames = 1000;
// The longest path the system can name at all, in characters (wide names) or bytes (ANSI names).
constexpr std::size_t longestDroppedName = 32767;

// The names of the `size` bytes at `block`: the header's pFiles must point past the header and inside
// the block, every name (wide or ANSI, as fWide says) and the empty name that ends the list must end
// inside it, and there must be 1 to mostDroppedNames names, none longer than longestDroppedName. A wide
// name becomes ANSI text only when every character has its own exact form in the ANSI code page: no
// best-fit stand-in can turn a character into a backslash, a dot or another name. Nothing when any rule
// is broken.
std::optional<std::vector<Text>> namesInDropBlock(const void* block, std::size_t size);

// The same for the block behind `handle`, taken only when it is a live global memory handle of at least a
// header's size; read between GlobalLock and GlobalUnlock, inside GlobalSize. Frees nothing.
std::optional<std::vector<Text>> namesInDropHandle(HGLOBAL handle);
