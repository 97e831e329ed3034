#include "offers/OfferSettings.h"

#include <gtest/gtest.h>

namespace {

const Text pinA = "f6d3c03900fa834402ad7d19263c835fbed0cc1c5d90e7dd35896245164952b6";
const Text pinB = "00112233445566778899AABBCCDDEEFF00112233445566778899aabbccddeeff";

TEST(Thumbprints, ReadAsHexInAnyCaseWithOrWithoutColons) {
    auto pins = parseThumbprints(pinA);
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0][0], 0xF6);
    EXPECT_EQ(pins[0][31], 0xB6);

    Text colons;
    for (std::size_t i = 0; i < pinB.size(); i += 2) {
        if (i) colons += ':';
        colons += pinB.substr(i, 2);
    }
    auto withColons = parseThumbprints(colons);
    auto plain = parseThumbprints(pinB);
    ASSERT_EQ(withColons.size(), 1u);
    EXPECT_EQ(withColons, plain);
    EXPECT_EQ(plain[0][10], 0xAA);
    EXPECT_EQ(plain[0][26], 0xAA);
}

TEST(Thumbprints, SeveralEntriesButOneBadEntrySpoilsTheList) {
    struct Case {
        Text text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {pinA + "," + pinB, 2},
        {pinA + " ; " + pinB + "\n", 2},
        {pinA.substr(0, 62), 0},              // a byte short
        {pinA + "00", 0},                     // a byte too many
        {Text("x").append(pinA, 1), 0},       // not hex
        {pinA.substr(0, 40) + "," + pinB, 0}, // a SHA-1 thumbprint is no pin, and nothing runs
        {pinB + ",," + pinA + ",", 2},        // empty entries are no entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseThumbprints(c.text).size(), c.count);
    }
}

TEST(InstallerHash, IsExactlyOneSha256) {
    auto digest = parseSha256(pinB);
    ASSERT_TRUE(digest);
    EXPECT_EQ((*digest)[0], 0x00);
    EXPECT_EQ((*digest)[10], 0xAA);
    EXPECT_EQ(parseSha256(pinB), parseThumbprints(pinB).at(0));
    for (const Text& bad :
         {Text(), pinA.substr(0, 62), pinA + "00", pinA + "," + pinB, Text("g").append(pinA, 1)}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseSha256(bad));
    }
}

TEST(DownloadBase, HttpsOnlyAndPlainHttpOnlyToTheLoopbackAddressInTheTestsBuild) {
    struct Case {
        const char* base;
        bool allowed;         // in the program
        bool allowedForTests; // in the tests' build
    };
    const Case cases[] = {
        {"https://dl.example", true, true},
        {"HTTPS://dl.example:8443/", true, true},
        {"https://", false, false},
        {"https:///path", false, false},
        {"", false, false},
        {"http://dl.example", false, false},
        {"ftp://dl.example", false, false},
        {"http://127.0.0.1", false, true},
        {"http://127.0.0.1:8080", false, true},
        {"http://127.0.0.1:8080/", false, true},
        {"http://127.0.0.1:", false, false},
        {"http://127.0.0.1.dl.example", false, false},
        {"http://127.0.0.1@dl.example", false, false},
        {"http://127.0.0.1:80@dl.example", false, false},
        {"http://localhost:8080", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(isAllowedDownloadBase(c.base, false), c.allowed);
        EXPECT_EQ(isAllowedDownloadBase(c.base, true), c.allowedForTests);
    }
}

} // namespace
