/*
 * Turns a DROPFILES block into ANSI names, all or nothing: one broken rule drops the whole list.
 * The handle version locks the memory and passes it to the block version, which checks the header
 * and lets namesFrom walk the units in the width the header gives.
 */
#include "win32/DropFiles.h"

#include <shlobj.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Checks no bounds: the caller must have made sure that a whole unit lies at the offset.
template <class Unit> Unit unitAt(const unsigned char* bytes, std::size_t offset) {
    Unit unit;
    std::memcpy(&unit, bytes + offset, sizeof unit); // any alignment
    return unit;
}

// The ANSI form of a wide name, when every character has an exact one.
std::optional<Text> exactAnsi(std::wstring_view wide) {
    const int wideLength = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    // The first call only measures, and the flag already tells whether some character has no exact
    // form.
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0,
                                           nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    Text text(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, text.data(), length,
                            nullptr, &usedDefault) != length ||
        usedDefault)
        return std::nullopt;
    return text;
}

// The names of a list of `Unit`s, from `offset` to the empty name that ends it.
template <class Unit>
std::optional<std::vector<Text>> namesFrom(const unsigned char* bytes, std::size_t size, std::size_t offset) {
    std::vector<Text> names;
    for (;;) {
        std::basic_string<Unit> name;
        for (;;) {
            // The offset starts below the size and moves only after this test, so the subtraction
            // cannot wrap. One byte left over in a wide list ends here too.
            if (size - offset < sizeof(Unit)) return std::nullopt; // ends outside the block
            const Unit unit = unitAt<Unit>(bytes, offset);
            offset += sizeof(Unit);
            if (unit == 0) break;
            // Tested before the unit is added, so a name of exactly the longest length still
            // passes if its terminator follows.
            if (name.size() == longestDroppedName) return std::nullopt;
            name.push_back(unit);
        }
        if (name.empty()) break;
        // Reached only with a further non-empty name in hand, so a full list followed by its end
        // mark is accepted.
        if (names.size() == mostDroppedNames) return std::nullopt;
        if constexpr (sizeof(Unit) == 1) {
            names.push_back(std::move(name));
        } else {
            std::optional<Text> ansi = exactAnsi(name);
            if (!ansi) return std::nullopt;
            names.push_back(std::move(*ansi));
        }
    }
    // The end mark came first: a list without names counts as broken.
    if (names.empty()) return std::nullopt;
    return names;
}

} // namespace

std::optional<std::vector<Text>> namesInDropBlock(const void* block, std::size_t size) {
    if (!block || size < sizeof(DROPFILES) || size > largestDropBlock) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(block);
    const auto header = unitAt<DROPFILES>(bytes, 0);
    // A list starting at the block's size would have no byte to read, hence >=.
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size) return std::nullopt;
    try {
        return header.fWide ? namesFrom<wchar_t>(bytes, size, header.pFiles)
                            : namesFrom<char>(bytes, size, header.pFiles);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<std::vector<Text>> namesInDropHandle(HGLOBAL handle) {
    if (!handle || GlobalFlags(handle) == GMEM_INVALID_HANDLE) return std::nullopt;
    // GlobalSize gives 0 on failure, which the next check turns away. It may also exceed what was
    // asked for; bytes after the list's end mark are not read.
    const SIZE_T size = GlobalSize(handle);
    if (size < sizeof(DROPFILES)) return std::nullopt;
    const void* block = GlobalLock(handle);
    if (!block) return std::nullopt;
    // The names are copies, so they outlast the unlock. Running out of memory is caught inside
    // this call, so the unlock is still reached.
    std::optional<std::vector<Text>> names = namesInDropBlock(block, size);
    GlobalUnlock(handle);
    return names;
}
