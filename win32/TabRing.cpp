#include "win32/TabRing.h"

int nextInTabRing(const std::vector<bool>& usable, int current, bool backwards) {
    const int count = static_cast<int>(usable.size());
    if (count == 0) return -1;
    const int step = backwards ? count - 1 : 1;
    int index = current;
    if (index < 0 || index >= count) index = backwards ? 0 : count - 1; // so the first step lands on an end
    for (int i = 0; i < count; ++i) {
        index = (index + step) % count;
        if (usable[index]) return index;
    }
    return -1;
}
