#pragma once
#include "core/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How a hosts file's bytes hold its characters. A byte order mark belongs to the encoding: it is dropped
// when the bytes are decoded and written again when a text is encoded. The NoBom kinds of UTF-16 are
// files without one, and stay so.
enum class TextEncoding { Ansi, Utf8, Utf8Bom, Utf16Le, Utf16Be, Utf16LeNoBom, Utf16BeNoBom };

// UTF-16 (either order) or UTF-8 when the bytes start with that byte order mark. UTF-16 without a mark
// when, among the units before the first zero unit (at most the first 256), at least two and at least
// half have a zero byte on one side, and fewer than a quarter as many on the other side. UTF-8 without a
// mark when the bytes before the first zero byte are strictly valid UTF-8 holding a sequence of three or
// four bytes or at least two of two bytes: a single two-byte sequence is a GBK character far more often.
// Otherwise the system's ANSI code page. One pass, no allocation.
TextEncoding detectEncoding(const char* data, std::size_t size);

// A file the program does not read: UTF-32, known by its byte order mark (FF FE 00 00 or 00 00 FE FF),
// which would otherwise pass for an empty UTF-16 text.
bool isRefusedEncoding(const char* data, std::size_t size);

std::size_t byteOrderMarkSize(TextEncoding encoding);
bool isUtf16(TextEncoding encoding);

// How many leading bytes of `data` make up its text, byte order mark included. ANSI and UTF-8 texts end
// at the first zero byte and UTF-16 texts at the first zero character: the editor cannot hold one, so
// what follows is not part of the text. An odd byte after the last whole UTF-16 unit is part of it.
std::size_t textByteCount(const char* data, std::size_t size, TextEncoding encoding);

// The characters of the text (as textByteCount delimits it), without the byte order mark, every line
// break (CR LF, LF alone or CR alone) as CR LF: the edit control shows only that as a line on every
// Windows version. ANSI bytes convert exactly as MultiByteToWideChar with the ANSI code page does. A byte
// that is no part of a valid UTF-8 sequence, and an odd byte ending UTF-16, each become one U+FFFD.
std::wstring decodeText(const char* data, std::size_t size, TextEncoding encoding);

// How many UTF-16 units decodeText gives, counted without making the text.
std::size_t decodedSize(const char* data, std::size_t size, TextEncoding encoding);

// A part of decodeText's characters, for a text too long to hold twice: the whole lines that start at
// byte `at` (0 for the text's start, or what the last call returned), cut where TextSlices::sliceEnd cuts
// the decoded text with `budget`, into `out`. Returns the byte where the next part starts: the end of the
// text (textByteCount) after the last part. The parts, one after another, are decodeText's characters.
std::size_t decodeLines(const char* data, std::size_t size, TextEncoding encoding, std::size_t at,
                        std::size_t budget, std::wstring& out);

struct EncodedText {
    Bytes bytes;
    // False when some character cannot be held by the encoding (not in the ANSI code page, or a lone
    // surrogate for UTF-8) and was written as a stand-in instead.
    bool everyCharacterHeld = true;
};

// The text's bytes in `encoding`, byte order mark first, its line breaks as they are.
EncodedText encodeText(std::wstring_view text, TextEncoding encoding);

// The line break a file uses most (CR LF when it has none, or on a tie), as the editor's characters.
std::wstring_view mostCommonLineBreak(const char* data, std::size_t size, TextEncoding encoding);

// An edited text as pieces written one after another: ranges of the original bytes, and ranges of
// `fresh`, the bytes of what the user changed. The caller writes them straight from the original bytes
// without assembling a copy.
struct EditedBytes {
    struct Piece {
        bool kept; // a range of the original; otherwise of `fresh`
        std::size_t begin;
        std::size_t size;
    };
    std::vector<Piece> pieces;
    Bytes fresh;
    bool everyCharacterHeld = true;
    // The text equals the original's: the pieces are the original bytes, all of them.
    bool unedited = false;
    // The original's bytes after the end of its text (from its first zero byte or zero unit) that these
    // pieces leave out.
    std::size_t droppedAfterText = 0;

    std::size_t size() const;
};

// The bytes of `edited` in `encoding` such that every line the user did not touch keeps its original
// bytes, its line break included: an unedited text gives exactly the original bytes, invalid bytes and
// the bytes after a zero byte included. The two texts are matched by lines (a common head, then a
// line-level diff of the rest); a line break counts as one whatever its bytes. Lines changed or new are
// encoded, each break the user typed or pasted in the file's most common style. The bytes after the text
// stay when the text's last line keeps its bytes. `original` is the file the text was decoded from with
// the same encoding. Near linear in the text's size for a few scattered edits.
EditedBytes spliceEdited(std::wstring_view edited, const char* original, std::size_t originalSize,
                         TextEncoding encoding);
