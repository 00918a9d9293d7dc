// The names of Zen processors as data: code name, revision (stepping name), platform (socket
// or package) and process node by CPUID signature and package type.
#pragma once

#include <cstdint>
#include <string>

// key: signature without stepping; packageType: CPUID 8000_0001h EBX bits 31:28, negative
// when unknown; brand: the brand string, which tells the parts that share a die and a
// package (Threadripper PRO, the refreshes sold under new model numbers). Empty texts and 0
// where no row names the processor; a code name no row gives is the generation ("Zen 2")
// where the family's model ranges tell it.
std::string ZenCodename(uint32_t key, int64_t packageType, const std::string& brand = {});
std::string ZenRevision(uint32_t signature, int64_t packageType);
std::string ZenPlatform(uint32_t key, int64_t packageType, const std::string& brand = {});
int64_t ZenLithography(uint32_t key);  // nanometres x 1000

// Where a Zen processor's TDP is found: the reply of the node's TDP message (whole watts in
// the high 16 bits) or a field of its TDP register (whole watts).
struct ZenTdpSource {
    bool fromMessage = false;
    unsigned shift = 0;  // the field of the reply or register
    unsigned bits = 0;   // 0: the processor has no TDP source
};
ZenTdpSource LookupZenTdpSource(uint32_t key);
