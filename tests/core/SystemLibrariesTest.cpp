#include "core/SystemLibraries.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<DWORD> askedFor;

BOOL WINAPI accepting(DWORD flags) {
    askedFor.push_back(flags);
    return TRUE;
}

BOOL WINAPI refusing(DWORD flags) {
    askedFor.push_back(flags);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
} // namespace

// Without the narrowed search the program must not start: only the system's own call will do.
TEST(ProtectDllSearch, HoldsOnlyWhenTheSystemNarrowsTheSearchToItsOwnFolder) {
    struct Case {
        const char* label;
        SetDefaultDllDirectoriesFn function;
        bool protectedSearch;
        std::vector<DWORD> asked;
    };
    const Case cases[] = {
        {"missing (Windows 7 without the update)", nullptr, false, {}},
        {"refuses", refusing, false, {LOAD_LIBRARY_SEARCH_SYSTEM32}},
        {"narrows", accepting, true, {LOAD_LIBRARY_SEARCH_SYSTEM32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        askedFor.clear();
        EXPECT_EQ(protectDllSearch(c.function), c.protectedSearch);
        EXPECT_EQ(askedFor, c.asked);
    }
}

TEST(ProtectDllSearch, FindsTheSystemsOwnFunctionWhereThereIsOne) {
    // Every system the tests run on has it: a wrong lookup would stop the program at every start.
    EXPECT_NE(findSetDefaultDllDirectories(), nullptr);
}
