#pragma once
#include "core/Text.h"

#include <string_view>
#include <vector>

// The arguments of a command line as the C runtime splits it (CommandLineToArgvW's rules): white space
// separates arguments outside quotes; 2n backslashes before a quote give n and the quote opens or
// closes, 2n+1 give n and a literal quote; "" inside quotes is one quote. The program's own name comes
// first, read to its closing quote without escapes, and is left out.
std::vector<WideText> commandLineArguments(std::wstring_view commandLine);
