#pragma once
#include "core/Text.h"

#include <vector>

// The paths a drop carries: one path as it is, or for several items every path followed by "\r\n".
// A CR LF pair never occurs inside a GBK character, so a plain byte search is safe.
std::vector<Text> dropPaths(const Text& dropText);
