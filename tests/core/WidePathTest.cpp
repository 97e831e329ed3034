#include "core/WidePath.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(WideFromAnsi, ConvertsFromTheAnsiCodePage) {
    EXPECT_EQ(wideFromAnsi(""), L"");
    EXPECT_EQ(wideFromAnsi("C:\\diy\\x"), L"C:\\diy\\x");
    EXPECT_EQ(wideFromAnsi("\xB5\xB1\xC7\xB0"), L"\x5F53\x524D"); // 当前 in GBK
    EXPECT_EQ(wideFromAnsi("\x81\x5C"), L"\x4E57");               // a trail byte that equals a backslash
}

TEST(ExtendedLengthPath, LiftsTheLimitOnlyForALongPathTheSystemWouldNotChangeOtherwise) {
    // Pads a path to the given count of characters with a folder of x's.
    auto padded = [](const std::wstring& head, std::size_t length, const std::wstring& tail) {
        return head + std::wstring(length - head.size() - tail.size(), L'x') + tail;
    };
    const std::wstring at259 = padded(L"C:\\", 259, L"\\p.~saving");
    const std::wstring at260 = padded(L"C:\\", 260, L"\\p.~saving");
    const std::wstring unc = padded(L"\\\\server\\share\\", 300, L"\\p");
    const struct {
        std::wstring path, expected;
    } cases[] = {
        {L"C:\\diy\\p", L"C:\\diy\\p"},
        {at259, at259}, // MAX_PATH - 1: the plain form still works
        {at260, L"\\\\?\\" + at260},
        {padded(L"d:\\", 300, L"\\name. . "),
         L"\\\\?\\" + padded(L"d:\\", 300, L"\\name. . ").substr(0, 296)},
        {unc, L"\\\\?\\UNC\\" + unc.substr(2)},
        {L"\\\\?\\" + at260, L"\\\\?\\" + at260},
        {L"\\\\.\\" + at260, L"\\\\.\\" + at260},
        // Left to the system's own rules, and so to its limit:
        {padded(L"C:\\", 300, L"/p"), padded(L"C:\\", 300, L"/p")},
        {padded(L"C:\\a\\..\\", 300, L"\\p"), padded(L"C:\\a\\..\\", 300, L"\\p")},
        {padded(L"C:\\.\\", 300, L"\\p"), padded(L"C:\\.\\", 300, L"\\p")},
        {padded(L"C:\\a.\\", 300, L"\\p"), padded(L"C:\\a.\\", 300, L"\\p")},
        {padded(L"C:\\a \\", 300, L"\\p"), padded(L"C:\\a \\", 300, L"\\p")},
        {padded(L"C:\\\\", 300, L"\\p"), padded(L"C:\\\\", 300, L"\\p")},
        {padded(L"C:\\", 300, L"\\..."), padded(L"C:\\", 300, L"\\...")},
        {padded(L"\\", 300, L"\\p"), padded(L"\\", 300, L"\\p")}, // root-relative
        {padded(L"C:", 300, L"\\p"), padded(L"C:", 300, L"\\p")}, // drive-relative
        {padded(L"dir\\", 300, L"\\p"), padded(L"dir\\", 300, L"\\p")},
    };
    for (const auto& c : cases) {
        const std::wstring got = extendedLengthPath(c.path);
        EXPECT_TRUE(got == c.expected) << "length " << c.path.size() << ", starting "
                                       << std::string(c.path.begin(), c.path.begin() + 12);
    }
    // Decided by characters, not by bytes: 200 GBK characters are 400 bytes but a short path.
    Text gbk = "C:\\";
    for (int i = 0; i < 200; ++i)
        gbk += "\xB5\xB1";
    EXPECT_EQ(extendedLengthPath(wideFromAnsi(gbk)), wideFromAnsi(gbk));
}

} // namespace
