// The entry of the end-to-end test programs: --exe=PATH names the Quillane.exe to drive (the release
// build in the 32-bit VM, for instance).
#include "tests/e2e/driver/Driver.h"

#include <gtest/gtest.h>

#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--exe=", 0) == 0) driver::setExeUnderTest(argv[i] + 6);
    return RUN_ALL_TESTS();
}
