#include "editor/DropText.h"

std::vector<Text> dropPaths(const Text& dropText) {
    static const Text lineEnd = "\r\n";
    const bool isList = dropText.size() >= lineEnd.size() &&
                        dropText.compare(dropText.size() - lineEnd.size(), lineEnd.size(), lineEnd) == 0;
    if (!isList) return {dropText};
    std::vector<Text> paths;
    std::size_t start = 0;
    while (start < dropText.size()) {
        const std::size_t end = dropText.find(lineEnd, start);
        paths.push_back(dropText.substr(start, end - start));
        start = end + lineEnd.size();
    }
    return paths;
}
