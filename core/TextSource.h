#pragma once
#include "core/Text.h"
#include "core/TextEncoding.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

// A text as its file holds it: the bytes it was read as, and their encoding. The bytes are shared by every
// holder of the text and never copied, so that a save can write them again for each character the user
// did not touch.
struct TextSource {
    TextEncoding encoding = TextEncoding::Ansi;
    std::shared_ptr<const Bytes> bytes; // null when there are none

    // A file's bytes, in the encoding detected in them.
    static TextSource detected(Bytes bytes);
    // A text of the program's own, in the ANSI code page.
    static TextSource ansi(const Text& text);

    const char* data() const { return bytes ? bytes->data() : nullptr; }
    std::size_t size() const { return bytes ? bytes->size() : 0; }
    // The characters the editor shows for these bytes.
    WideText decoded() const;
    // `edited` in this encoding, written with these bytes for every character left as it was.
    EditedBytes splice(std::wstring_view edited) const;
};

// What a save writes: an edited text as its three pieces, two of them ranges of the original bytes,
// which this keeps alive.
struct BytesToSave {
    std::shared_ptr<const Bytes> original;
    EditedBytes edited;

    std::array<std::string_view, 3> pieces() const;
};
