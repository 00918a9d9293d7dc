// Process nodes of Intel processors in nanometres by family-model value; the early Pentium
// and Pentium II Celeron models moved to a smaller node at a later stepping.
#include "engine/intel_ident_tables.h"

namespace ardentis::intel {

namespace {

// Rows are tried in order, and FamilyModels holds at most eight values, so one node can span
// several rows. A stepping row must come before the catch-all row for the same models. For
// example, 0x660 at stepping 10 gives 250 and at stepping 11 gives 180; 0x520 at stepping 7 gives
// 600 and at stepping 8 gives 350. Family-model values not listed match no row.
constexpr NumberRow kLithography[] = {
    {{.familyModels = {{0x510}}}, 800},
    {{.familyModels = {{0x520, 0x530}}, .stepping = Below(8)}, 600},
    {{.familyModels = {{0x520, 0x530}}}, 350},
    {{.familyModels = {{0x540, 0x610, 0x630}}}, 350},
    {{.familyModels = {{0x660}}, .stepping = Below(11)}, 250},
    {{.familyModels = {{0x660}}}, 180},
    {{.familyModels = {{0x650, 0x670}}}, 250},
    {{.familyModels = {{0x680, 0x6A0, 0xF00, 0xF10}}}, 180},
    {{.familyModels = {{0x690, 0x6B0, 0xF20}}}, 130},
    {{.familyModels = {{0x6D0, 0xF30, 0xF40}}}, 90},
    {{.familyModels = {{0x6E0, 0x6F0, 0xF60, 0x10660}}}, 65},
    {{.familyModels = {{0x10670, 0x106A0, 0x106C0, 0x106D0, 0x106E0, 0x20660, 0x206E0}}}, 45},
    {{.familyModels = {{0x20650, 0x20670, 0x206A0, 0x206C0, 0x206D0, 0x206F0, 0x30650, 0x30660}}}, 32},
    {{.familyModels = {{0x406A0, 0x506A0, 0x506D0}}}, 28},
    {{.familyModels = {{0xB10, 0x30670, 0x306A0, 0x306C0, 0x306E0, 0x306F0, 0x40650, 0x40660}}}, 22},
    {{.familyModels = {{0x406D0}}}, 22},
    {{.familyModels = {{0x306D0, 0x40670, 0x406C0, 0x406E0, 0x406F0, 0x50650, 0x50660, 0x50670}}}, 14},
    {{.familyModels = {{0x506C0, 0x506E0, 0x506F0, 0x606E0, 0x706A0, 0x806E0, 0x906E0, 0xA0650}}}, 14},
    {{.familyModels = {{0xA0660, 0xA0670, 0xA0680}}}, 14},
    {{.familyModels = {{0x60660, 0x606A0, 0x606C0, 0x706D0, 0x706E0, 0x80650, 0x80660, 0x806A0}}}, 10},
    {{.familyModels = {{0x806C0, 0x806D0, 0x806F0, 0x90660, 0x90670, 0x906A0, 0x906C0, 0xB0670}}}, 10},
    {{.familyModels = {{0xB06A0, 0xB06E0, 0xB06F0}}}, 10},
    {{.familyModels = {{0xA06A0, 0xA06B0, 0xA06C0, 0xB0650}}}, 4},
    {{.familyModels = {{0xA06F0}}}, 3},
};

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const NumberRow> LithographyRows() { return kLithography; }

}  // namespace ardentis::intel
