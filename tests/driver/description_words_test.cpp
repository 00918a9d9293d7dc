// The lexical layer of machine descriptions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "sim/description_words.h"

namespace {

using Words = std::vector<std::string>;

// Each case lists the lines Tokenize should keep; comment-only and empty lines are dropped. A
// quoted word keeps its blanks and a '#' inside it. A trailing backslash joins the next line to
// the current one.
TEST(DescriptionWords, LinesSplitIntoWords) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<Words> lines;
    } cases[] = {
        {"blanks and tabs", "msr  0x10\t5\n", {{"msr", "0x10", "5"}}},
        {"comments and empty lines", "# a machine\n\nname x # its name\n", {{"name", "x"}}},
        {"quotes group words", "brand \"Intel(R) Core(TM)2 # not a comment\"\n",
         {{"brand", "Intel(R) Core(TM)2 # not a comment"}}},
        {"an empty quoted word", "vendor \"\"\n", {{"vendor", ""}}},
        {"backslash continues", "acpi-raw MCFG 4D \\\n  43 46\nname y\n", {{"acpi-raw", "MCFG", "4D", "43", "46"}, {"name", "y"}}},
        {"no final newline", "cpus 2", {{"cpus", "2"}}},
    };
    for (const Case& c : cases) {
        std::vector<sim::Line> lines = sim::Tokenize(c.text);
        // A count mismatch stops the test here, before the loop below indexes past the shorter
        // vector.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].words, c.lines[i]) << c.name;
    }
    EXPECT_EQ(sim::Tokenize("\n\nname x\n")[0].number, 3);
    // A quote with no closing quote on its line throws instead of running on into later lines.
    EXPECT_THROW(sim::Tokenize("brand \"open\n"), std::runtime_error);
}

TEST(DescriptionWords, NumbersBytesKeysAndAddresses) {
    EXPECT_EQ(sim::ParseInteger("0x1B"), 0x1Bu);
    EXPECT_EQ(sim::ParseInteger("27"), 27u);
    EXPECT_THROW(sim::ParseInteger("-1"), std::runtime_error);
    EXPECT_THROW(sim::ParseInteger(""), std::runtime_error);
    EXPECT_THROW(sim::ParseInteger("12x"), std::runtime_error);
    EXPECT_DOUBLE_EQ(sim::ParseReal("333.333"), 333.333);
    // Index 1 skips the keyword "x". A four-digit word such as "4D43" gives two bytes, and a 0x
    // prefix is accepted.
    EXPECT_EQ(sim::ParseBytes({"x", "4D43", "0x46", "47"}, 1), (std::vector<uint8_t>{0x4D, 0x43, 0x46, 0x47}));
    // "4D4" has an odd number of hex digits, so it cannot form whole bytes and is refused.
    EXPECT_THROW(sim::ParseBytes({"4D4"}, 0), std::runtime_error);
    // From index 1, key=value words map key to value. A bare word such as "rw" still gets an
    // entry.
    auto keys = sim::ParseKeys({"apic", "base=0xFEE00000", "x2apic=on", "rw"}, 1);
    EXPECT_EQ(keys["base"], "0xFEE00000");
    EXPECT_EQ(keys["x2apic"], "on");
    EXPECT_EQ(keys.count("rw"), 1u);
    // Device 0x1F shifted left 3 is 0xF8, and OR function 3 gives 0xFB, so the function takes the
    // low 3 bits.
    EXPECT_EQ(sim::ParsePciAddress("00:1F.3"), (0x1Fu << 3) | 3);
    // Bus 0x80 lands at 0x8000, so the bus sits above the 8 bits of device and function.
    EXPECT_EQ(sim::ParsePciAddress("80:00.0"), 0x8000u);
    // Device 0x20 needs more than the 5 bits that sit between bus and function.
    EXPECT_THROW(sim::ParsePciAddress("00:20.0"), std::runtime_error);
    EXPECT_THROW(sim::ParsePciAddress("0000"), std::runtime_error);
}

}  // namespace
