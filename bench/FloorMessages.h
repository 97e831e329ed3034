#pragma once
#include <windows.h>

// Posted by the bench harness to the floor program's window.
namespace floor_messages {
constexpr UINT showSecond = WM_APP + 1;     // read the second file and put it into the editor
constexpr UINT showFirst = WM_APP + 2;      // put the first text back from memory
constexpr UINT save = WM_APP + 3;           // save the first text, then show "保存完成"
constexpr UINT saveFromEditor = WM_APP + 4; // the same, with the text read back from the editor first
} // namespace floor_messages
