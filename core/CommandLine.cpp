#include "core/CommandLine.h"

namespace {
bool isSpace(wchar_t c) {
    return c == L' ' || c == L'\t';
}
} // namespace

std::vector<WideText> commandLineArguments(std::wstring_view line) {
    std::size_t at = 0;
    // The program's name: quoted to the next quote, or to the first white space.
    if (at < line.size() && line[at] == L'"') {
        const std::size_t close = line.find(L'"', at + 1);
        at = close == std::wstring_view::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !isSpace(line[at]))
        ++at;

    std::vector<WideText> arguments;
    for (;;) {
        while (at < line.size() && isSpace(line[at]))
            ++at;
        if (at >= line.size()) return arguments;
        WideText argument;
        bool quoted = false;
        while (at < line.size() && (quoted || !isSpace(line[at]))) {
            std::size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument += L'"'; // "" inside quotes
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, L'\\');
                if (at < line.size() && (quoted || !isSpace(line[at]))) argument += line[at++];
            }
        }
        arguments.push_back(std::move(argument));
    }
}
