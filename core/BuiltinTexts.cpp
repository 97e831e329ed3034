#include "core/BuiltinTexts.h"

#include <cstddef>

// Generated at build time from resources/*.hosts (see core/CMakeLists.txt).
namespace BuiltinTextBytes {
extern const unsigned char xpDefault[];
extern const std::size_t xpDefaultSize;
extern const unsigned char adBlockPreset[];
extern const std::size_t adBlockPresetSize;
} // namespace BuiltinTextBytes

namespace BuiltinTexts {

namespace {
Text textOf(const unsigned char* bytes, std::size_t size) {
    return Text(reinterpret_cast<const char*>(bytes), size);
}
} // namespace

const Text& xpDefaultText() {
    static const Text text = textOf(BuiltinTextBytes::xpDefault, BuiltinTextBytes::xpDefaultSize);
    return text;
}

const Text& adBlockPreset() {
    static const Text text = textOf(BuiltinTextBytes::adBlockPreset, BuiltinTextBytes::adBlockPresetSize);
    return text;
}

const Text& initialEditorText() {
    static const Text text;
    return text;
}

const std::array<Text, ListEntry::firstProfile>& initialListItems() {
    static const std::array<Text, ListEntry::firstProfile> items = {"当前", "广告屏蔽+谷歌加速"};
    return items;
}

} // namespace BuiltinTexts
