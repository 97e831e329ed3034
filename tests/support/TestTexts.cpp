#include "tests/support/TestTexts.h"

#include <cstdio>

Text hostsLines(const char* format, std::size_t size) {
    Text text;
    char line[128];
    for (int i = 0; text.size() < size; ++i) {
        std::snprintf(line, sizeof line, format, i % 250 + 1, i);
        text += line;
    }
    return text;
}
