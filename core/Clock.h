#pragma once

// Seconds on the performance counter: steady and fine-grained, for measuring how long something takes;
// only differences mean anything. (<chrono> does not compile with the build's GBK execution character set.)
double secondsNow();
