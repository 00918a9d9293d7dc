/*
 * Two lookup tables keyed by CPU identity. The first gives the fixed Tctl offset, in thousandths
 * of a degree, for certain family 17h parts, matched by a substring of the brand string. The
 * second gives the plan of CCD temperature registers, a register base and a slot count, by family
 * and model group. Both return the first matching row, and both fall back to 0 or to a
 * value-initialized plan when none matches.
 */
#include "amd/amd_zen_temp_plan.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t kModelGroupMask = 0xF0;
constexpr int kAnyModelGroup = -1;

// Parts whose Tctl runs above the die temperature by a fixed amount (family 17h models below
// 30h and model 50h): the first brand match wins.
struct TctlOffsetRow {
    std::vector<const char*> brandParts;
    int64_t offset;
};

const std::vector<TctlOffsetRow>& TctlOffsetRows() {
    static const std::vector<TctlOffsetRow> rows = {
        {{"1600X", "1700X", "1800X"}, 20000},
        {{"2700X"}, 10000},
        {{"Threadripper 19", "Threadripper 29"}, 27000},
    };
    return rows;
}

struct CcdPlanRow {
    std::vector<uint16_t> families;
    int modelGroup;  // kAnyModelGroup: every other one of the families
    CcdSensorPlan plan;
};

// Rows are tried in order.
const std::vector<CcdPlanRow>& CcdPlanRows() {
    // The any-group row for families 17h and 18h must stay after their specific groups, or it
    // would shadow them.
    static const std::vector<CcdPlanRow> rows = {
        {{0x17, 0x18}, 0x00, {0x154, 4}},
        {{0x17, 0x18}, 0x10, {0x154, 4}},
        {{0x17, 0x18}, 0xA0, {0x300, 8}},
        {{0x17, 0x18}, kAnyModelGroup, {0x154, 8}},
        {{0x19}, 0x00, {0x154, 8}},
        {{0x19}, 0x20, {0x154, 8}},
        {{0x19}, 0x30, {0x154, 8}},
        {{0x19}, 0x50, {0x154, 8}},
        {{0x19}, 0x10, {0x300, 12}},
        {{0x19}, 0xA0, {0x300, 12}},
        {{0x19}, 0x40, {0x300, 8}},
        {{0x19}, 0x60, {0x308, 8}},
        {{0x19}, 0x70, {0x308, 8}},
        {{0x1A}, 0x40, {0x308, 2}},
        {{0x1A}, 0x70, {0x308, 2}},
    };
    return rows;
}

}  // namespace

int64_t ZenTctlOffset(const CpuIdentification& cpuId) {
    // Example: family 17h model 08h with "2700X" in its brand gives 10000, while model 31h gets 0
    // whatever its brand.
    if (cpuId.family != 0x17 || !(cpuId.model < 0x30 || cpuId.model == 0x50)) {
        return 0;
    }
    for (const TctlOffsetRow& row : TctlOffsetRows()) {
        for (const char* part : row.brandParts) {
            if (cpuId.brand.find(part) != std::string::npos) {
                return row.offset;
            }
        }
    }
    return 0;
}

CcdSensorPlan LookupCcdSensorPlan(uint16_t family, uint8_t model) {
    // Example: model 71h falls in group 70h, which for family 19h selects base 0x308 with 8 slots.
    const int group = model & kModelGroupMask;
    for (const CcdPlanRow& row : CcdPlanRows()) {
        if (std::ranges::find(row.families, family) != row.families.end() &&
            (row.modelGroup == kAnyModelGroup || row.modelGroup == group)) {
            return row.plan;
        }
    }
    return {};
}
