#pragma once
#include <vector>

// The control that Tab (or Shift+Tab, `backwards`) moves the focus to, as an index into the ring;
// `usable` says which members may take the focus now. From outside the ring (current = -1) Tab goes to
// the first usable member and Shift+Tab to the last. -1 when no member is usable.
int nextInTabRing(const std::vector<bool>& usable, int current, bool backwards);
