#pragma once
#include "core/Text.h"
#include "core/TextEncoding.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// A text as its file holds it: the bytes it was read as, and their encoding. The bytes are shared by every
// holder of the text and never copied, so that a save can write them again for each line the user did
// not touch.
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
    // How many units decoded() holds, counted without making it.
    std::size_t decodedSize() const;
    // The part of decoded() that decodeLines() gives from byte `at`; returns where the next part starts.
    std::size_t decodeLines(std::size_t at, std::size_t budget, WideText& out) const;
    // The byte where the text ends: decodeLines() has given all of it once it returns this.
    std::size_t textEnd() const;
    // `edited` in this encoding, written with these bytes for every line left as it was.
    EditedBytes splice(std::wstring_view edited) const;
    // How many bytes follow the end of the text (its first zero byte or zero unit on).
    std::size_t bytesAfterText() const;
};

// What a save writes: an edited text as its pieces, many of them ranges of the original bytes, which this
// keeps alive.
struct BytesToSave {
    std::shared_ptr<const Bytes> original;
    EditedBytes edited;

    std::vector<std::string_view> pieces() const;
    // The pieces one after another in one buffer: the bytes the file holds once they are written.
    Bytes joined() const;
};
