// VIA/Centaur identification tables: processor names with their code names, stepping
// revisions, sockets and process nodes, keyed by signature (CPUID leaf 1 eax without the
// stepping) with the raw signature, platform flags, mobile flag, clocks, core count and brand
// text as secondary keys.
#pragma once

#include <cstdint>
#include <string>

namespace ardentis::via {

// What the name rules look at for one logical thread.
struct NameKeys {
    uint32_t signature = 0;
    uint32_t signatureRaw = 0;
    uint8_t platformFlags = 0;
    float frequencyMhz = 0.0f;       // default multiplier x bus clock of the full pass
    float busClockMhz = 0.0f;        // bus clock of the full pass
    float defaultMultiplier = 0.0f;
    float defaultVolts = 0.0f;       // the engine's default voltage
    int coresPerPackage = 0;
    const char* brand = "";          // brand string without leading blanks
};

// The pieces of a processor name; known is false for a signature no table lists.
struct NameParts {
    bool known = false;
    std::string family;    // empty: the generic "VIA Processor"
    std::string suffix;    // model number or clock
    std::string codeName;
};

NameParts ProcessorNameParts(const NameKeys& keys);

// "[Mobile ]family[-M][ suffix][ (codeName)]" cut to size - 1 characters; an empty family
// reads "VIA Processor" (and takes no "-M").
std::string FormatName(const char* family, const char* suffix, const char* codeName, bool mobile, size_t size);

// Nano model number: the brand text up to " @" (then up to "@"), its last word when one
// follows the last blank, at most 9 characters.
std::string NanoModelSuffix(const char* brand);

// The clock as a name suffix: "%.0f" MHz below 1000 MHz, else "%.1f" GHz.
std::string ClockSuffix(float mhz);

// Static texts; empty when no row matches.
const char* RevisionName(uint32_t signature, uint32_t signatureRaw);
const char* SocketName(uint32_t signature, uint8_t platformFlags, bool mobile);
// Nanometres; 0 when no row matches.
int LithographyNm(uint32_t signature, uint32_t signatureRaw);

}  // namespace ardentis::via
