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

TEST(Thumbprints, SeveralEntriesAndBadOnesDropped) {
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
        {pinA.substr(0, 40) + "," + pinB, 1}, // a SHA-1 thumbprint is no pin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseThumbprints(c.text).size(), c.count);
    }
}

} // namespace
