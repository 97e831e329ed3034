#include "core/TextSource.h"

#include <utility>

TextSource TextSource::detected(Bytes bytes) {
    const TextEncoding encoding = detectEncoding(bytes.data(), bytes.size());
    return {encoding, std::make_shared<const Bytes>(std::move(bytes))};
}

TextSource TextSource::ansi(const Text& text) {
    return {TextEncoding::Ansi, std::make_shared<const Bytes>(text.begin(), text.end())};
}

WideText TextSource::decoded() const {
    return decodeText(data(), size(), encoding);
}

std::size_t TextSource::decodedSize() const {
    return ::decodedSize(data(), size(), encoding);
}

std::size_t TextSource::decodeLines(std::size_t at, std::size_t budget, WideText& out) const {
    return ::decodeLines(data(), size(), encoding, at, budget, out);
}

std::size_t TextSource::textEnd() const {
    return textByteCount(data(), size(), encoding);
}

EditedBytes TextSource::splice(std::wstring_view edited) const {
    return spliceEdited(edited, data(), size(), encoding);
}

std::size_t TextSource::bytesAfterText() const {
    return size() - textByteCount(data(), size(), encoding);
}

std::vector<std::string_view> BytesToSave::pieces() const {
    std::vector<std::string_view> views;
    views.reserve(edited.pieces.size());
    for (const EditedBytes::Piece& piece : edited.pieces)
        views.emplace_back((piece.kept ? original->data() : edited.fresh.data()) + piece.begin, piece.size);
    return views;
}

Bytes BytesToSave::joined() const {
    Bytes bytes;
    bytes.reserve(edited.size());
    for (const std::string_view piece : pieces())
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}
