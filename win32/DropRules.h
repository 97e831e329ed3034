#pragma once
#include <windows.h>
#include <ole2.h>

// The effect a drop of files may have: none unless the data is a file list; Ctrl+Shift asks for a link,
// which is never given, Ctrl alone for a copy, Shift alone for a move; with neither key the first of
// copy, move and link that the source allows.
DWORD dropEffectFor(bool acceptable, DWORD keyState, DWORD allowedEffects);
