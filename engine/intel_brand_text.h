// Turning an Intel brand string into a processor name, and finding a model number in it.
#pragma once

#include <string>

namespace ardentis::intel {

// Drops the generation ordinal ("12th Gen "), the first "-", the clock from " @" on, every
// "(TM)" and "(R)", the first " CPU" and the first " Processor"; then appends
// " (codeName)" when codeName is neither null nor empty. Runs of blanks become one blank and
// the name neither starts nor ends with one.
std::string CleanBrandString(const std::string& brand, const char* codeName);

// text with every run of blanks made one blank, without blanks at either end.
std::string CollapseBlanks(const std::string& text);

// Finds pattern at the start of a word of brand (words are separated by blanks) or right
// after a dash in one, where "%d" stands for one or more digits; out receives the matched
// text ("2%d00" in "Core(TM) i7-2600K" gives "2600"). False when it occurs nowhere.
// A model number that the brand spells with its letter in front, as a word of one capital
// letter ("Core(TM) i7 CPU       Q 720"), is read with the letter behind it ("720Q").
bool FindModelNumber(const char* brand, const char* pattern, std::string* out);

}  // namespace ardentis::intel
