#include "core/TextSearch.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <memory>

namespace TextSearch {
namespace {

using FoldTable = std::array<wchar_t, 0x10000>;

// Every UTF-16 unit's upper case, as the system maps it without regard to a language; a lookup per
// character keeps a search through a large text fast.
std::unique_ptr<const FoldTable> makeFoldTable() {
    auto made = std::make_unique<FoldTable>();
    FoldTable& table = *made;
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<wchar_t>(i);
    // The surrogates are no characters of their own and stay as they are.
    const auto mapRange = [&table](std::size_t first, std::size_t end) {
        const int length = static_cast<int>(end - first);
        std::wstring upper(static_cast<std::size_t>(length), L'\0');
        // A mapping that changes the length (none should) leaves the range as it is.
        if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, table.data() + first, length, upper.data(),
                         length) == length)
            std::copy(upper.begin(), upper.end(), table.begin() + static_cast<std::ptrdiff_t>(first));
    };
    mapRange(1, 0xD800);
    mapRange(0xE000, 0x10000);
    return made;
}

const FoldTable& foldTable() {
    static const std::unique_ptr<const FoldTable> table = makeFoldTable();
    return *table;
}

// Finds matches one start at a time, from any start in either direction.
class Matcher {
  public:
    Matcher(std::wstring_view text, std::wstring_view what, bool matchCase)
        : text_(text), what_(what), fold_(matchCase ? nullptr : &foldTable()) {
        if (fold_)
            for (wchar_t unit : what)
                foldedWhat_.push_back(fold(unit));
    }

    bool at(std::size_t start) const {
        if (what_.empty() || start > text_.size() || text_.size() - start < what_.size()) return false;
        if (!fold_) return text_.compare(start, what_.size(), what_) == 0;
        for (std::size_t i = 0; i < foldedWhat_.size(); ++i)
            if (fold(text_[start + i]) != foldedWhat_[i]) return false;
        return true;
    }

    // The first match starting in [first, end).
    std::optional<std::size_t> firstIn(std::size_t first, std::size_t end) const {
        if (what_.empty() || text_.size() < what_.size()) return std::nullopt;
        end = std::min(end, text_.size() - what_.size() + 1);
        if (!fold_) {
            const std::size_t found = text_.find(what_, first);
            return found < end ? std::optional(found) : std::nullopt;
        }
        for (std::size_t i = first; i < end; ++i)
            if (fold(text_[i]) == foldedWhat_[0] && at(i)) return i;
        return std::nullopt;
    }

    // The last match starting in [first, end).
    std::optional<std::size_t> lastIn(std::size_t first, std::size_t end) const {
        if (what_.empty() || text_.size() < what_.size()) return std::nullopt;
        end = std::min(end, text_.size() - what_.size() + 1);
        if (!fold_) {
            if (end <= first) return std::nullopt;
            const std::size_t found = text_.rfind(what_, end - 1);
            return found != std::wstring_view::npos && found >= first ? std::optional(found) : std::nullopt;
        }
        for (std::size_t i = end; i > first; --i)
            if (fold(text_[i - 1]) == foldedWhat_[0] && at(i - 1)) return i - 1;
        return std::nullopt;
    }

  private:
    wchar_t fold(wchar_t unit) const { return (*fold_)[static_cast<std::size_t>(unit) & 0xFFFF]; }

    std::wstring_view text_;
    std::wstring_view what_;
    const FoldTable* fold_;
    WideText foldedWhat_;
};

} // namespace

bool matchesAt(std::wstring_view text, std::size_t at, std::wstring_view what, bool matchCase) {
    return Matcher(text, what, matchCase).at(at);
}

std::optional<std::size_t> find(std::wstring_view text, std::wstring_view what, std::size_t selectionStart,
                                std::size_t selectionEnd, Options options) {
    const Matcher matcher(text, what, options.matchCase);
    const std::size_t size = text.size();
    if (options.down) {
        const std::size_t from = std::min(selectionEnd, size);
        if (auto found = matcher.firstIn(from, size)) return found;
        return matcher.firstIn(0, from);
    }
    const std::size_t before = std::min(selectionStart, size);
    if (auto found = matcher.lastIn(0, before)) return found;
    return matcher.lastIn(before, size);
}

WideText replaceAll(std::wstring_view text, std::wstring_view what, std::wstring_view with, bool matchCase,
                    std::size_t& replaced) {
    const Matcher matcher(text, what, matchCase);
    replaced = 0;
    WideText result;
    std::size_t copied = 0;
    while (const auto found = matcher.firstIn(copied, text.size())) {
        if (replaced == 0) result.reserve(text.size());
        result.append(text, copied, *found - copied);
        result.append(with);
        copied = *found + what.size();
        ++replaced;
    }
    if (replaced == 0) return WideText(text);
    result.append(text, copied);
    return result;
}

} // namespace TextSearch
