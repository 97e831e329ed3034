#pragma once
#include "core/Text.h"

#include <cstddef>
#include <string>
#include <string_view>

// How a hosts file's bytes hold its characters. A byte order mark belongs to the encoding: it is dropped
// when the bytes are decoded and written again when a text is encoded.
enum class TextEncoding { Ansi, Utf8, Utf8Bom, Utf16Le, Utf16Be };

// UTF-16 (either order) or UTF-8 when the bytes start with that byte order mark; UTF-8 without a mark
// when the bytes before the first zero byte are strictly valid UTF-8 and hold at least one multi-byte
// sequence; otherwise the system's ANSI code page. One pass, no allocation.
TextEncoding detectEncoding(const char* data, std::size_t size);

std::size_t byteOrderMarkSize(TextEncoding encoding);

// How many leading bytes of `data` make up its text, byte order mark included. ANSI and UTF-8 texts end
// at the first zero byte and UTF-16 texts at the first zero character: the editor cannot hold one, so
// what follows is not part of the text. An odd byte after the last whole UTF-16 unit is part of it.
std::size_t textByteCount(const char* data, std::size_t size, TextEncoding encoding);

// The characters of the text (as textByteCount delimits it), without the byte order mark. ANSI bytes
// convert exactly as MultiByteToWideChar with the ANSI code page does. A byte that is no part of a valid
// UTF-8 sequence, and an odd byte ending UTF-16, each become one U+FFFD.
std::wstring decodeText(const char* data, std::size_t size, TextEncoding encoding);

struct EncodedText {
    Bytes bytes;
    // False when some character cannot be held by the encoding (not in the ANSI code page, or a lone
    // surrogate for UTF-8) and was written as a stand-in instead.
    bool everyCharacterHeld = true;
};

// The text's bytes in `encoding`, byte order mark first.
EncodedText encodeText(std::wstring_view text, TextEncoding encoding);

// An edited text as three pieces: original[0, headEnd) + middle + original[tailBegin, tailEnd). The
// caller can write the pieces straight from the original bytes without assembling a copy.
struct EditedBytes {
    std::size_t headEnd = 0;
    Bytes middle;
    std::size_t tailBegin = 0;
    std::size_t tailEnd = 0;
    bool everyCharacterHeld = true;

    std::size_t size() const { return headEnd + middle.size() + (tailEnd - tailBegin); }
};

// The bytes of `edited` in `encoding` such that every character the user did not touch keeps its
// original bytes: an unedited text gives exactly the original text's bytes (textByteCount, which ends
// ANSI and UTF-8 texts at their first zero byte), invalid bytes included. Otherwise the longest common
// prefix and suffix of characters keep their bytes and only the characters between them are encoded.
// `original` is the file the text was decoded from with the same encoding. Linear; allocates only the
// middle.
EditedBytes spliceEdited(std::wstring_view edited, const char* original, std::size_t originalSize,
                         TextEncoding encoding);

// spliceEdited, assembled into one byte sequence.
EncodedText encodeEdited(std::wstring_view edited, const char* original, std::size_t originalSize,
                         TextEncoding encoding);
