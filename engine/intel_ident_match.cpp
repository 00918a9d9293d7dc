/*
 * Decides whether one identification key holds for a thread's facts. Each key field left at its
 * default passes, and FindRow stops at the first row for which every field passes. The
 * extremeEdition fact is not tested here.
 */
#include "engine/intel_ident_match.h"

#include "engine/intel_brand_text.h"

#include <cstring>

namespace ardentis::intel {

namespace {

// Any passes either value; Set needs true and Clear needs false.
bool FlagHolds(Flag flag, bool value) { return flag == Flag::Any || (flag == Flag::Set) == value; }

}  // namespace

bool Matches(const IdentKey& key, const IdentFacts& facts) {
    // A null brand is matched as an empty string. A platform id of 8 or more fails every key,
    // kAnyPlatform included, which also keeps the shift in range.
    const char* brand = facts.brand != nullptr ? facts.brand : "";
    return key.familyModels.Holds(facts.familyModel) && key.stepping.Holds(facts.stepping) &&
           facts.platformId < 8 && (key.platformIds & (1u << facts.platformId)) != 0 &&
           FlagHolds(key.mobile, facts.mobile) && FlagHolds(key.isServer, facts.isServer) &&
           key.tdp.Holds(facts.tdp) && key.l2CacheKb.Holds(facts.l2CacheKb) &&
           key.l3CacheKb.Holds(facts.l3CacheKb) && key.coresPerPackage.Holds(facts.coresPerPackage) &&
           (key.hostBridgeDevice == 0 || key.hostBridgeDevice == facts.hostBridgeDevice) &&
           key.hostBridgeRevision.Holds(facts.hostBridgeRevision) &&
           (key.brandContains == nullptr || std::strstr(brand, key.brandContains) != nullptr) &&
           (key.brandLacks == nullptr || std::strstr(brand, key.brandLacks) == nullptr) &&
           (key.brandModel == nullptr || FindModelNumber(brand, key.brandModel, nullptr));
}

}  // namespace ardentis::intel
