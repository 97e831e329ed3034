#pragma once
#include "core/Text.h"

#include <windows.h>

// The text of a window or control of this process, in the ANSI code page; empty when it has none.
Text windowText(HWND window);
