#pragma once
#include <string>
#include <vector>

// Bytes in the system's ANSI code page (GBK for the Chinese texts); never holds a zero byte. The empty
// text stands for "nothing".
using Text = std::string;

// One whole file in memory; may hold zero bytes.
using Bytes = std::vector<char>;
