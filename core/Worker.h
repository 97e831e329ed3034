#pragma once
#include <functional>

// The only way the program starts a thread: a detached thread that runs `routine`. Its handle is closed
// at once, it is never joined, and it does not initialise COM. Whether it started is not reported.
void startWorker(std::function<void()> routine);
