/*
 * Tests FormatString, which writes printf-style output into a caller's string, replacing its old
 * text, and returns a reference to that same string. The cases cover mixed conversions, a
 * 302-character result and an empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/format_string.h"

namespace {

TEST(FormatStringTest, FormatsIntoTheGivenStringAndReturnsIt) {
    std::string out = "previous text that must go";
    std::string& result = FormatString(out, "Processor #%d: %s x%.2f", 2, "Core", 36.0);
    EXPECT_EQ(&out, &result);
    EXPECT_EQ("Processor #2: Core x36.00", out);
}

TEST(FormatStringTest, KeepsTextsLongerThanAnyFixedBuffer) {
    const std::string word(300, 'w');
    std::string out;
    FormatString(out, "[%s]", word.c_str());
    EXPECT_EQ("[" + word + "]", out);
}

TEST(FormatStringTest, AnEmptyResultIsAnEmptyString) {
    std::string out = "x";
    FormatString(out, "%s", "");
    EXPECT_EQ("", out);
}

}  // namespace
