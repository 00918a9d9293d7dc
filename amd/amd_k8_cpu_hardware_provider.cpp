/*
 * Reports the K8 core's voltage and multipliers, and names its core, socket, stepping and process
 * node. The constructor rewrites its own copy of the signature and brand string before any lookup
 * reads them. Voltage and ratios come from the cached FID/VID status register, or from the
 * start-up FID in HWCR when CPUID lacks FID and VID control. Names are matched against facts that
 * K8Facts rebuilds on each call from the revision group, model bits, core count, package type and
 * brand id index. The stepping comes from its group's table, and the node from the group alone.
 */
#include "amd/amd_k8_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"
#include "amd/amd_package_name.h"

#include <span>

namespace {

using amd::Fact;
using amd::In;
using amd::Is;
using amd::IsNot;

// The constructor replaces this signature with kFirstDualCoreReadAs, so the group, table and rule
// lookups all see 0xFC0.
constexpr uint64_t kFirstDualCoreSignature = 0xFE0;
constexpr uint64_t kFirstDualCoreReadAs = 0xFC0;

// Clears the low byte and bits 16 and 19, which merges neighbouring extended models into one
// group. Examples: 0x10F50 (SH-D0) gives 0x00F00, group C; 0x30FF2 gives 0x20F00, group E; 0x40F32
// gives 0x40F00, group F.
constexpr uint64_t kGroupMask = 0xFFF6FF00;
constexpr uint64_t kGroupC = 0x00F00;  // revisions B to D: 130 nm
constexpr uint64_t kGroupE = 0x20F00;  // revision E: 90 nm
constexpr uint64_t kGroupF = 0x40F00;  // revision F: 90 nm, DDR2
constexpr uint64_t kGroupG = 0x60F00;  // revision G: 65 nm
// Signatures up to this value get a core count of 0 in K8Facts, without any read of CPUID or the
// northbridge.
constexpr uint64_t kLastRevisionD = 0x20EFF;  // F3xE8 knows the core count after this
// 0x30FF2 is still at or below this value and takes the older brand id layout; 0x40F32 takes the
// newer one.
constexpr uint64_t kLastRevisionE = 0x40EFF;  // the brand id layout changes after this
// F and G lookups ignore everything above bit 11, so 0x40F32 is looked up as 0xF32.
constexpr uint64_t kLowTwelveBits = 0xFFF;

// Brand id layouts.
constexpr unsigned kBrandIdEIndexHigh = 11;   // up to revision E: index 11..6, number 5..0
constexpr unsigned kBrandIdEIndexLow = 6;
constexpr unsigned kBrandIdFIndexHigh = 13;   // revision F on: index 13..9
constexpr unsigned kBrandIdFIndexLow = 9;

constexpr amd::Condition kSingleCore = Is(Fact::K8Cmp, 0);
// Any nonzero core count field counts as dual core, not only 1.
constexpr amd::Condition kDualCore = IsNot(Fact::K8Cmp, 0);

// The brand string first: its line (Opteron, Sempron, Turion) and model number tell the die
// where the brand id is unprogrammed or hidden; then the brand id rules.
constexpr amd::NameRule kCodenames[] = {
    // Revision E Opterons: the first digit of the model number is the socket count class.
    {"Denmark", {Is(Fact::K8Group, kGroupE), kDualCore}, "Opteron", "1%d"},
    {"Italy", {Is(Fact::K8Group, kGroupE), kDualCore}, "Opteron", "2%d"},
    {"Egypt", {Is(Fact::K8Group, kGroupE), kDualCore}, "Opteron", "8%d"},
    {"Venus", {Is(Fact::K8Group, kGroupE)}, "Opteron", "1%d"},
    {"Troy", {Is(Fact::K8Group, kGroupE)}, "Opteron", "2%d"},
    {"Athens", {Is(Fact::K8Group, kGroupE)}, "Opteron", "8%d"},
    // Revision F Opterons: 12xx on AM2, 22xx and 82xx on Socket F.
    {"Santa Ana", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3)}, "Opteron"},
    {"Santa Rosa", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 1)}, "Opteron"},
    // Single-core parts by their line where the brand id does not say.
    {"Keene", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 0), kSingleCore}, "Sempron"},
    {"Manila", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3), kSingleCore}, "Sempron"},
    {"Sherman", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 0), kSingleCore}, "Sempron"},
    {"Sparta", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), kSingleCore}, "Sempron"},
    {"Lima", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), kSingleCore}, "Athlon"},
    // Revisions B to D.
    {"ClawHammer", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0), In(Fact::K8I4, {1, 2, 6}), Is(Fact::K8M3, 0)}},
    {"Newcastle", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0), In(Fact::K8I4, {1, 2, 6}), Is(Fact::K8M2, 1)}},
    {"Paris", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0), In(Fact::K8I4, {1, 2, 6})}},
    {"Dublin", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 7)}},
    {"Dublin", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 8), Is(Fact::K8IndexBit0, 1)}},
    {"Paris", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 8)}},
    {"Paris", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 9), Is(Fact::K8I2, 2)}},
    {"SledgeHammer", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 1)}},
    {"Newcastle", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 3), In(Fact::K8I4, {1, 6}), Is(Fact::K8M3, 1)}},
    {"ClawHammer", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 3), In(Fact::K8I4, {1, 6})}},
    // Revision E, Socket 754.
    {"San Diego", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), In(Fact::K8I4, {1, 6}), Is(Fact::K8M3, 0)}},
    {"Venice", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), In(Fact::K8I4, {1, 6}), Is(Fact::K8M2, 1)}},
    {"Palermo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), In(Fact::K8I4, {1, 6})}},
    {"Lancaster", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 2), Is(Fact::K8IndexBit1, 1)}},
    {"Newark", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 2)}},
    {"Roma", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 7)}},
    {"Albany", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 8), Is(Fact::K8IndexBit0, 1)}},
    {"Palermo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 8)}},
    {"Palermo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0), Is(Fact::K8I4, 9), Is(Fact::K8I2, 2)}},
    // Revision E, Socket 940.
    {"Venus", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 3)}},
    {"Troy", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 4)}},
    {"Athens", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 5)}},
    {"Denmark", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 11)}},
    {"Italy", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 12)}},
    {"Egypt", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 13)}},
    {"Egypt", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 10), Is(Fact::K8I2, 3)}},
    {"Denmark", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 10), Is(Fact::K8I2, 1)}},
    {"Italy", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 10), Is(Fact::K8I2, 2)}},
    {"Denmark", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 14), Is(Fact::K8I2, 0)}},
    {"Italy", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 14), Is(Fact::K8I2, 1)}},
    {"Egypt", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1), Is(Fact::K8I4, 14), Is(Fact::K8I2, 2)}},
    // Revision E, Socket 939: single-core parts share the Socket 754 names.
    {"Manchester",
     {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), IsNot(Fact::K8Cmp, 0), In(Fact::K8I4, {1, 6}), Is(Fact::K8M3, 1)}},
    {"Toledo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), IsNot(Fact::K8Cmp, 0), In(Fact::K8I4, {1, 6})}},
    {"San Diego", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 0), In(Fact::K8I4, {1, 6}),
                   Is(Fact::K8M3, 0)}},
    {"Venice", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 0), In(Fact::K8I4, {1, 6}),
                Is(Fact::K8M2, 1)}},
    {"Palermo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 0), In(Fact::K8I4, {1, 6})}},
    {"Denmark", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8I4, 3), IsNot(Fact::K8Cmp, 0)}},
    {"Venus", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8I4, 3)}},
    {"Palermo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8I4, 8)}},
    {"Palermo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8I4, 9), Is(Fact::K8I2, 2)}},
    {"Toledo", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8I4, 9), IsNot(Fact::K8Cmp, 0)}},
    {"San Diego", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3), Is(Fact::K8I4, 9)}},
    // Revision F.
    {"Keene", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 0), Is(Fact::K8Cmp, 0), Is(Fact::K8Index, 1)}},
    {"Richmond", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 0), Is(Fact::K8Cmp, 0)}},
    {"Taylor", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 0), Is(Fact::K8Cmp, 1), Is(Fact::L2Kb, 256)}},
    {"Trinidad", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 0), Is(Fact::K8Cmp, 1)}},
    {"Windsor FX", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 1), Is(Fact::K8Index, 6)}},
    {"Santa Rosa", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 1)}},
    {"Santa Ana", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3), IsNot(Fact::K8Cmp, 0), Is(Fact::K8Index, 1)}},
    {"Windsor", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3), IsNot(Fact::K8Cmp, 0)}},
    {"Manila", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3), In(Fact::K8Index, {1, 5, 6, 7, 12})}},
    {"Orleans", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3)}},
    // Revision G.
    {"Sherman", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 0), Is(Fact::K8Cmp, 0)}},
    {"Tyler", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 0), Is(Fact::K8Cmp, 1)}},
    {"Lima", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 0), In(Fact::K8Index, {2, 3, 4, 8, 9})}},
    {"Sparta", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 0), In(Fact::K8Index, {1, 5, 6, 7, 12})}},
    {"Brisbane", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 1)}},
    // Without a brand id: revision E dual cores by their die (m3: the 512 KB BH die is
    // Manchester, the 1 MB JH die Toledo); single cores by level 2 size (1 MB: the SH die,
    // San Diego; less: the DH die, Venice on 939 and 754 alike).
    // Mobile parts of revisions C to E (Dublin, Albany, Roma, Lancaster, Newark) differ only in
    // their brand id.
    {"", {Is(Fact::K8Group, kGroupC)}, "Mobile"},
    {"", {Is(Fact::K8Group, kGroupE)}, "Mobile"},
    // Revisions C and D by their die: SH (m3 clear) ClawHammer, DH (m2 set) Newcastle, the
    // Sempron and the 256 KB CH die Paris.
    {"ClawHammer", {Is(Fact::K8Group, kGroupC), Is(Fact::K8M3, 0), amd::Known(Fact::K8Pkg)}},
    {"Paris", {Is(Fact::K8Group, kGroupC), amd::Known(Fact::K8Pkg)}, "Sempron"},
    {"Newcastle", {Is(Fact::K8Group, kGroupC), Is(Fact::K8M2, 1), amd::Known(Fact::K8Pkg)}},
    {"Paris", {Is(Fact::K8Group, kGroupC), amd::Known(Fact::K8Pkg)}},
    {"Palermo", {Is(Fact::K8Group, kGroupE), kSingleCore}, "Sempron"},
    {"Manchester", {Is(Fact::K8Group, kGroupE), kDualCore, Is(Fact::K8M3, 1)}},
    {"Toledo", {Is(Fact::K8Group, kGroupE), kDualCore}},
    {"San Diego", {Is(Fact::K8Group, kGroupE), Is(Fact::L2Kb, 1024)}},
    {"Venice", {Is(Fact::K8Group, kGroupE), amd::Known(Fact::K8Pkg)}},
    {"Windsor", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3), kDualCore}},
    {"Lima", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), kSingleCore}},
};

constexpr const char* kSocketAsb1 = "Socket ASB1 (BGA 812)";
constexpr const char* kSocketAm2 = "Socket AM2 (940 pin)";

// On package 3, groups F and G tell ASB1 from AM2 only by core count and brand index, and those
// rules sit ahead of the unconditional AM2 rule. A single core with index 9 matches ASB1; one with
// index 5 matches only AM2.
constexpr amd::NameRule kPlatforms[] = {
    {"Socket 754", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 0)}},
    {"Socket 940", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 1)}},
    {"Socket 939", {Is(Fact::K8Group, kGroupC), Is(Fact::K8Pkg, 3)}},
    {"Socket 754", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 0)}},
    {"Socket 940", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 1)}},
    {"Socket 939", {Is(Fact::K8Group, kGroupE), Is(Fact::K8Pkg, 3)}},
    {"Socket S1g1 (638 pin)", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 0)}},
    {"Socket F (LGA 1207)", {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 1)}},
    {kSocketAsb1, {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 0), In(Fact::K8Index, {7, 9, 12})}},
    {kSocketAsb1, {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 1), In(Fact::K8Index, {11, 12})}},
    {kSocketAm2, {Is(Fact::K8Group, kGroupF), Is(Fact::K8Pkg, 3)}},
    {"Socket S1g1 (638 pin)", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 0)}},
    {"Socket F (LGA 1207)", {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 1)}},
    {kSocketAsb1, {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 0), In(Fact::K8Index, {7, 9, 12})}},
    {kSocketAsb1, {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3), Is(Fact::K8Cmp, 1), In(Fact::K8Index, {11, 12})}},
    {kSocketAm2, {Is(Fact::K8Group, kGroupG), Is(Fact::K8Pkg, 3)}},
};

// Only the group decides the node, and GetLithography builds a fact set holding just that field.
constexpr amd::NumberRule kProcessNodes[] = {
    {130000, {Is(Fact::K8Group, kGroupC)}},
    {90000, {Is(Fact::K8Group, kGroupE)}},
    {90000, {Is(Fact::K8Group, kGroupF)}},
    {65000, {Is(Fact::K8Group, kGroupG)}},
};

// Revisions B to E, by the full signature.
constexpr amd::SignatureName kRevisionsToE[] = {
    {0xF51, "SH-B3"},   {0xF58, "SH-C0"},   {0xF48, "SH-C0"},   {0xF5A, "SH-CG"},   {0xF4A, "SH-CG"},
    {0xF7A, "SH-CG"},   {0xFF0, "DH-CG"},   {0xFE0, "DH-CG"},   {0xFC0, "DH-CG"},   {0xF82, "CH-CG"},
    {0xFB2, "CH-CG"},   {0x10F50, "SH-D0"}, {0x10F70, "SH-D0"}, {0x10F40, "SH-D0"}, {0x10FF0, "DH-D0"},
    {0x10FC0, "DH-D0"}, {0x10FB0, "CH-D0"}, {0x10F80, "CH-D0"}, {0x20F10, "JH-E1"}, {0x20FF0, "DH-E3"},
    {0x20FC0, "DH-E3"}, {0x20F51, "SH-E4"}, {0x20F71, "SH-E4"}, {0x20F41, "SH-E4"}, {0x20F42, "SH-E5"},
    {0x20FF2, "DH-E6"}, {0x20FC2, "DH-E6"}, {0x20FB1, "BH-E4"}, {0x30FF2, "BH-E4"}, {0x20F12, "JH-E6"},
    {0x20F32, "JH-E6"}, {0x30F72, "JH-E6"},
};

// Revisions F and G, by the low twelve bits of the signature.
constexpr amd::SignatureName kRevisionsF[] = {
    {0xF01, "JH-F1"}, {0xF11, "JH-F1"}, {0xF31, "JH-F1"}, {0xFD1, "JH-F1"}, {0xF02, "JH-F2"}, {0xF12, "JH-F2"},
    {0xF32, "JH-F2"}, {0xFD2, "JH-F2"}, {0xF03, "JH-F3"}, {0xF13, "JH-F3"}, {0xF33, "JH-F3"}, {0xFD3, "JH-F3"},
    {0xF40, "SH-F0"}, {0xF50, "SH-F0"}, {0xF70, "SH-F0"}, {0xF42, "SH-F2"}, {0xF52, "SH-F2"}, {0xF72, "SH-F2"},
    {0xF43, "SH-F3"}, {0xF53, "SH-F3"}, {0xF73, "SH-F3"}, {0xF82, "BH-F2"}, {0xFB2, "BH-F2"}, {0xF83, "BH-F3"},
    {0xFB3, "BH-F3"}, {0xFC2, "DH-F2"}, {0xFF2, "DH-F2"}, {0xFC3, "DH-F3"}, {0xFF3, "DH-F3"},
};
// Group G shares the low-twelve-bit lookup with group F.
constexpr amd::SignatureName kRevisionsG[] = {
    {0xF81, "BH-G1"}, {0xFB1, "BH-G1"}, {0xF82, "BH-G2"}, {0xFB2, "BH-G2"}, {0xF83, "BH-G3"}, {0xFB3, "BH-G3"},
    {0xFC1, "DH-G1"}, {0xFF1, "DH-G1"}, {0xFC2, "DH-G2"}, {0xFF2, "DH-G2"}, {0xFC3, "DH-G3"}, {0xFF3, "DH-G3"},
};

// Which stepping names each revision group looks up, and by which bits of the signature.
struct RevisionTable {
    // The value of the signature under kGroupMask that selects this table.
    uint64_t group;
    // Applied to the signature before the lookup: all ones for C and E, whose shared table lists
    // whole signatures, and the low twelve bits for F and G.
    uint64_t signatureMask;
    // A non-owning view over one of the static tables above.
    std::span<const amd::SignatureName> names;
};
constexpr uint64_t kWholeSignature = ~uint64_t{0};
// Groups C and E share kRevisionsToE. A group not listed here gives an empty revision.
const RevisionTable kRevisionTables[] = {
    {kGroupC, kWholeSignature, kRevisionsToE},
    {kGroupE, kWholeSignature, kRevisionsToE},
    {kGroupF, kLowTwelveBits, kRevisionsF},
    {kGroupG, kLowTwelveBits, kRevisionsG},
};

// The brand fields of the code name and socket rules, on top of the common facts.
amd::Facts K8Facts(const AmdK8CpuHardwareProvider& provider) {
    // Starts from the common facts and adds the K8 fields. A field whose source cannot be read
    // stays unset.
    amd::Facts facts = amd::CommonFacts(provider);
    const uint64_t signature = provider.GetCpuIdentification().signature;
    // Example: 0x20F32 & kGroupMask = 0x20F00, group E.
    facts.Set(Fact::K8Group, signature & kGroupMask);
    // Model bits 3 and 2 separate dies within a group in the code name rules, e.g. Newcastle needs
    // K8M2 set and ClawHammer K8M3 clear.
    facts.Set(Fact::K8M3, amd::Bit(signature, amd::kSignatureModelBit3));
    facts.Set(Fact::K8M2, amd::Bit(signature, amd::kSignatureModelBit2));
    // The core count from CPUID; the northbridge's capabilities only where CPUID lacks it.
    CpuRegisters addressSizes;
    uint32_t capabilities = 0;
    if (signature <= kLastRevisionD) {
        // Before revision E every part is taken as single core.
        facts.Set(Fact::K8Cmp, 0);
    } else if (provider.GetCpuid(amd::kCpuidAddressSizes, 0, addressSizes)) {
        // Example: a core count field of 1 in the address-sizes leaf sets K8Cmp to 1, so kDualCore
        // holds.
        facts.Set(Fact::K8Cmp, amd::Bits(addressSizes.ecx, amd::kAddressSizesEcxCoresHigh, 0));
    } else if (provider.GetFunction3(amd::kF3NorthbridgeCapabilities, capabilities)) {
        // Used only when the address-sizes leaf is not cached. If this read fails too, K8Cmp stays
        // unset.
        facts.Set(Fact::K8Cmp, amd::Bits(capabilities, amd::kNbCapCmpCapHigh, amd::kNbCapCmpCapLow));
    }
    CpuRegisters features;
    CpuRegisters extended;
    if (!provider.GetCpuid(amd::kCpuidFeatures, 0, features) ||
        !provider.GetCpuid(amd::kCpuidExtendedFeatures, 0, extended)) {
        // Without either feature leaf, the package and brand id facts stay unset.
        return facts;
    }
    facts.Set(Fact::K8Pkg, amd::Bits(extended.eax, amd::kExtFeaturesEaxPkgHigh, amd::kExtFeaturesEaxPkgLow));
    const uint64_t brandId8 = amd::Bits(features.ebx, amd::kFeaturesEbxBrandId8High, 0);
    // The 8-bit brand id comes from the basic feature leaf's EBX, the wider one from the extended
    // leaf's EBX.
    const uint64_t brandId = amd::Bits(extended.ebx, amd::kExtFeaturesEbxBrandIdHigh, 0);
    if (brandId8 == 0 && brandId == 0) return facts;  // no brand id: no index

    uint64_t index = 0;
    // A nonzero 8-bit brand id takes precedence and leaves the index at 0, so K8I4, K8I2 and both
    // index bits are 0 as well.
    if (brandId8 != 0) {
        index = 0;
    } else if (signature <= kLastRevisionE) {
        // Example: brand id 0xA45 on signature 0x20F32 gives bits 11..6 = 41 (0b101001).
        index = amd::Bits(brandId, kBrandIdEIndexHigh, kBrandIdEIndexLow);
    } else {
        // Example: brand id 0x1A00 on 0x40F32 gives bits 13..9 = 13.
        index = amd::Bits(brandId, kBrandIdFIndexHigh, kBrandIdFIndexLow);
    }
    facts.Set(Fact::K8Index, index);
    // Continuing with index 41: K8I4 takes bits 5..2, which is 10, and K8I2 takes bits 1..0, which
    // is 1. A package 1 part in group E therefore matches Denmark's rule for I4 10 and I2 1.
    facts.Set(Fact::K8I4, (index >> 2) & 0xF);
    facts.Set(Fact::K8I2, index & 3);
    // The single bits split pairs of indexes; for example, I4 8 with bit 0 set is Dublin or Albany
    // rather than Paris or Palermo.
    facts.Set(Fact::K8IndexBit0, index & 1);
    facts.Set(Fact::K8IndexBit1, (index >> 1) & 1);
    return facts;
}

}  // namespace

AmdK8CpuHardwareProvider::AmdK8CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                                                   IKernelMode* kernel)
    : AmdNorthbridgeCpuHardwareProvider(cpuId, node, kernel) {
    // this->cpuId is the base class's copy; the caller's identification is left as it was.
    if (this->cpuId.signature == kFirstDualCoreSignature) this->cpuId.signature = kFirstDualCoreReadAs;
    std::string& brand = this->cpuId.brand;
    // Each call removes only the first occurrence, and blanks are trimmed afterwards. Example:
    // "Opteron(tm) Processor 275" becomes "Opteron(tm) 275" and then "Opteron 275".
    amd::EraseFirst(brand, " Dual Core");
    amd::EraseFirst(brand, " Processor");
    amd::EraseFirst(brand, "(tm)");
    brand = amd::TrimBlanks(brand);
}

bool AmdK8CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    // Both MSRs are refreshed, and they are the only MSRs the voltage and ratio reads use.
    RegisterMsrs({{amd::kMsrFidVidStatus, true}, {amd::kMsrHwcr, true}});
    // Registered without refresh. K8Facts reads it only when the address-sizes leaf is missing.
    RegisterNodeRegisters({{Function3Register(amd::kF3NorthbridgeCapabilities), false}});
    return true;
}

bool AmdK8CpuHardwareProvider::HasFidVidControl() const {
    // Both FID and VID bits are required; if either is missing, the ratios come from HWCR.
    const uint32_t power = PowerManagementFeatures();
    return amd::Bit(power, amd::kPowerEdxFid) && amd::Bit(power, amd::kPowerEdxVid);
}

int64_t AmdK8CpuHardwareProvider::GetCoreVoltage() {
    uint64_t status = 0;
    // Voltage needs only the VID bit, so a part with VID but no FID control still reports a
    // voltage while its ratios come from HWCR.
    if (!amd::Bit(PowerManagementFeatures(), amd::kPowerEdxVid) || !GetMsr(amd::kMsrFidVidStatus, status)) return 0;
    // The decoder takes the signature as well as the VID field.
    return amd::K8VoltageFromVid(amd::Bits(status, amd::kFidVidK8CurrentVidHigh, amd::kFidVidK8CurrentVidLow),
                                 cpuId.signature);
}

int64_t AmdK8CpuHardwareProvider::RatioOf(unsigned high, unsigned low) const {
    uint64_t value = 0;
    if (HasFidVidControl()) {
        // A failed status read gives 0 rather than falling back to HWCR.
        return GetMsr(amd::kMsrFidVidStatus, value) ? amd::K8RatioFromFid(amd::Bits(value, high, low)) : 0;
    }
    // Without FID control, high and low are ignored, so GetCoreRatio and GetBaseRatio both return
    // the start-up multiplier.
    return GetMsr(amd::kMsrHwcr, value)
               ? amd::K8RatioFromFid(amd::Bits(value, amd::kHwcrK8StartFidHigh, amd::kHwcrK8StartFidLow))
               : 0;
}

// The current FID runs from kFidVidK8CurrentFidHigh down to bit 0.
int64_t AmdK8CpuHardwareProvider::GetCoreRatio() { return RatioOf(amd::kFidVidK8CurrentFidHigh, 0); }

int64_t AmdK8CpuHardwareProvider::GetBaseRatio() {
    return RatioOf(amd::kFidVidK8StartFidHigh, amd::kFidVidK8StartFidLow);
}

// K8Facts is rebuilt on each call, so CPUID is read again each time.
std::string AmdK8CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, K8Facts(*this)); }

std::string AmdK8CpuHardwareProvider::GetPlatform() { return amd::MatchName(kPlatforms, K8Facts(*this)); }

std::string AmdK8CpuHardwareProvider::GetRevision() {
    // Example: 0x40F32 is group F, is looked up as 0xF32 and gives JH-F2. 0x20F42 is group E, is
    // looked up whole and gives SH-E5.
    const uint64_t group = cpuId.signature & kGroupMask;
    for (const RevisionTable& table : kRevisionTables) {
        if (table.group == group) return amd::NameOfSignature(table.names, cpuId.signature & table.signatureMask);
    }
    // Signatures outside groups C, E, F and G give an empty string.
    return {};
}

int64_t AmdK8CpuHardwareProvider::GetLithography() {
    amd::Facts facts;
    // Only the group fact is set, so this makes no CPUID read.
    facts.Set(Fact::K8Group, cpuId.signature & kGroupMask);
    return amd::MatchNumber(kProcessNodes, facts);
}

// 0 for every K8.
int64_t AmdK8CpuHardwareProvider::GetTdp() { return 0; }
