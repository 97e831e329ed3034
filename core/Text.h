#pragma once
#include <string>
#include <vector>

// Bytes in the system's ANSI code page (GBK for the Chinese texts); never holds a zero byte. The empty
// text stands for "nothing".
using Text = std::string;

// The characters the editor shows, in UTF-16.
using WideText = std::wstring;

// One whole file in memory; may hold zero bytes.
using Bytes = std::vector<char>;
