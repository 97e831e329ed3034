// Placeholder until the byte-exact texts are built in from resources/.
#include "core/BuiltinTexts.h"

namespace BuiltinTexts {
const Text& xpDefaultText() { static const Text t = "127.0.0.1       localhost"; return t; }
const Text& adBlockPreset() { static const Text t = "127.0.0.1 localhost"; return t; }
const Text& initialEditorText() { static const Text t; return t; }
const std::array<Text, 2>& initialListItems() {
    static const std::array<Text, 2> items = {"当前", "广告屏蔽+谷歌加速"};
    return items;
}
} // namespace BuiltinTexts
