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

EditedBytes TextSource::splice(std::wstring_view edited) const {
    return spliceEdited(edited, data(), size(), encoding);
}

std::array<std::string_view, 3> BytesToSave::pieces() const {
    const char* bytes = original ? original->data() : nullptr;
    return {std::string_view(bytes, edited.headEnd),
            std::string_view(edited.middle.data(), edited.middle.size()),
            std::string_view(bytes + edited.tailBegin, edited.tailEnd - edited.tailBegin)};
}
