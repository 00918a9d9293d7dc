// Brand-string clean-up and model numbers found in brand strings.
#include "engine/intel_brand_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ardentis::intel::CleanBrandString;
using ardentis::intel::FindModelNumber;

struct CleanCase {
    const char* brand;
    const char* codeName;
    const char* expected;
};

class CleanBrand : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanBrand, GivesTheProcessorName) {
    EXPECT_EQ(CleanBrandString(GetParam().brand, GetParam().codeName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Brands, CleanBrand,
    testing::Values(
        CleanCase{"Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz", "Coffee Lake", "Intel Core i7 8700K (Coffee Lake)"},
        // The generation ordinal and " Gen " go; only the first dash becomes a blank.
        CleanCase{"12th Gen Intel(R) Core(TM) i5-12600K", "Alder Lake-S", "Intel Core i5 12600K (Alder Lake-S)"},
        CleanCase{"11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", nullptr, "Intel Core i7 1165G7"},
        CleanCase{"Intel(R) Xeon(R) CPU E5-2670 v2-X @ 2.50GHz", "", "Intel Xeon E5 2670 v2-X"},
        // " Processor" and every "(TM)" and "(R)".
        CleanCase{"Intel(R) Core(TM) Ultra 7 155H Processor(TM)", "Meteor Lake-M/P", "Intel Core Ultra 7 155H (Meteor Lake-M/P)"},
        // Runs of blanks become one blank; none stays at either end.
        CleanCase{"Intel(R) Celeron(R) CPU  J1900  @ 1.99GHz", "Bay Trail", "Intel Celeron J1900 (Bay Trail)"},
        CleanCase{"Intel(R) Core(TM)2 CPU          6420  @ 2.13GHz", nullptr, "Intel Core2 6420"},
        // A " Gen " too close to the start to have an ordinal before it removes what precedes it.
        CleanCase{"X Gen Intel(R) Core(TM)", nullptr, "Intel Core"},
        // The generation removal takes nine characters, not the whole start of a longer text.
        CleanCase{"Intel 13th Gen Core(TM) i9-13900K", nullptr, "Intel Core i9 13900K"},
        CleanCase{"", "Ivy Bridge", "(Ivy Bridge)"},
        CleanCase{"", nullptr, ""}));

struct ModelCase {
    const char* brand;
    const char* pattern;
    const char* expected;  // null: not found
};

class ModelNumber : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelNumber, IsReadWithThePattern) {
    std::string number = "unchanged";
    const bool found = FindModelNumber(GetParam().brand, GetParam().pattern, &number);
    if (GetParam().expected == nullptr) {
        EXPECT_FALSE(found);
        EXPECT_EQ(number, "unchanged");
    } else {
        EXPECT_TRUE(found);
        EXPECT_EQ(number, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ModelNumber,
    testing::Values(
        // After a dash inside a word; the letters after the pattern stay out.
        ModelCase{"Intel(R) Core(TM) i7-2600K CPU @ 3.40GHz", "2%d00", "2600"},
        ModelCase{"Intel(R) Core(TM) i7-2630QM CPU @ 2.00GHz", "2%d0QM", "2630QM"},
        // A dash inside the pattern; the digits give back what the pattern names after them.
        ModelCase{"Intel(R) Xeon(R) CPU E3-1230 @ 3.20GHz", "E3-12%d0", "E3-1230"},
        ModelCase{"Intel(R) Core(TM) i7 CPU         920  @ 2.67GHz", "9%d0", "920"},
        ModelCase{"Intel(R) Core(TM)2 Duo CPU     T9600  @ 2.80GHz", "T9%d", "T9600"},
        ModelCase{"Intel(R) Xeon(R) CPU           X7560  @ 2.27GHz", "X7560", "X7560"},
        // A letter that the brand spells as a word before the number is read behind it.
        ModelCase{"Intel(R) Core(TM) i5 CPU       M 520  @ 2.40GHz", "%dM", "520M"},
        ModelCase{"Intel(R) Core(TM) i7 CPU       Q 720  @ 1.60GHz", "%dQ", "720Q"},
        ModelCase{"Intel(R) Core(TM) i7 CPU       Q 720  @ 1.60GHz", "7%d0", "720"},
        ModelCase{"Intel(R) Pentium(R) D CPU 3.00GHz", "%dD", nullptr},
        // The clock is no model number, and a pattern must start a word.
        ModelCase{"Intel(R) Core(TM)2 Duo CPU     T9600  @ 2.80GHz", "2%d0", nullptr},
        ModelCase{"Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz", "8%d", nullptr},
        ModelCase{"Intel(R) Core(TM) i5-2500 CPU", "2%d00S", nullptr},
        ModelCase{"", "2%d00", nullptr},
        ModelCase{"Intel(R) Core(TM) i5-2500 CPU", "", nullptr}));

}  // namespace
