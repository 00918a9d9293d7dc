/*
 * Learns processor topology from CPUID, always asked of processor 0 through IKernelMode. The
 * constructor reads the vendor, highest leaves and leaf-1 signature, lets one vendor rule set the
 * bit widths of the thread, package and die fields of an APIC ID, then derives masks from them;
 * nothing changes afterwards. Decompose splits an APIC ID with those masks and, on AMD, then
 * refines the result from further CPUID leaves or the K10 node split.
 */
#include "platform/cpu_topology.h"

#include "platform/cpuid_leaves.h"
#include "platform/cpuid_walk_bounds.h"

#include <cstring>

using namespace ardentis::cpuid;

namespace {

// Leaf-1 signatures (eax) that select family-specific rules.
constexpr uint32_t kSignatureModelMask = 0xFFFFFFF0;  // drops the stepping
constexpr uint32_t kSignatureSteppingMask = 0xFFFFFF00;  // drops model and stepping of AMD
constexpr uint32_t kIntelPentiumDPresler = 0xF60;     // two dies per package
constexpr uint32_t kIntelCore2First = 0x6F0;          // Core 2 up to Penryn: two cores per die
constexpr uint32_t kIntelCore2Last = 0x1069F;
constexpr uint32_t kIntelNetBurstFirst = 0xF00;       // Pentium 4 up to model 3: HTT without leaf 4
constexpr uint32_t kIntelNetBurstLast = 0xF3F;
constexpr uint32_t kCentaurNano = 0x6F0;              // Nano: four APIC IDs per die
constexpr uint32_t kCentaurNanoPairedFirst = 0x6FC;   // Nano parts whose cores take APIC IDs in pairs
constexpr uint32_t kCentaurNanoPairedLast = 0x6FD;
constexpr uint32_t kAmdZenFirstAbove = 0x800EFF;      // family 17h and later
constexpr uint32_t kAmdZen3FirstAbove = 0xA00EFF;     // family 19h and later
constexpr uint32_t kAmdK10First = 0x100F00;           // families 10h and 11h
constexpr uint32_t kAmdK10Last = 0x200F2F;

// Zen parts whose CCD and CCX numbers are read from the core ID (two table generations).
constexpr uint32_t kZenGroupA[] = {0x800F00, 0x810F00, 0x820F00, 0x850F00};
constexpr uint32_t kZenGroupB[] = {0x830F00, 0x840F00, 0x860F00, 0x870F00, 0x890F00, 0x8A0F00};

constexpr uint8_t kIntelDualDieShift = 1;
constexpr uint32_t kCore2ApicIdsPerDie = 2;
constexpr uint8_t kCore2DieShift = 1;
constexpr uint32_t kNanoApicIdsPerDie = 4;
constexpr uint8_t kNanoDieShift = 2;
constexpr uint8_t kNanoPairedThreadShift = 1;
constexpr unsigned kZenCcdBitsLow = 4;  // (core ID << threads) bits 7..4: CCD
constexpr unsigned kZenCcxBitA = 3;     // (core ID << threads) bit 3: CCX of the older parts
constexpr unsigned kZenCcxBitB = 2;     // core ID bit 2: CCX of the newer parts

struct VendorName {
    const char* text;
    CpuTopology::Vendor vendor;
};
constexpr VendorName kVendors[] = {
    {"GenuineIntel", CpuTopology::kVendorIntel},
    {"AuthenticAMD", CpuTopology::kVendorAmd},
    {"CentaurHauls", CpuTopology::kVendorCentaur},
};

// Builds the 12-byte vendor text from ebx, edx, ecx in that order and compares it without a
// terminator; a text not in kVendors gives kVendorOther.
CpuTopology::Vendor VendorOf(const CpuRegisters& leaf0) {
    char text[12];
    std::memcpy(text, &leaf0.ebx, 4);
    std::memcpy(text + 4, &leaf0.edx, 4);
    std::memcpy(text + 8, &leaf0.ecx, 4);
    for (const VendorName& name : kVendors) {
        if (std::memcmp(text, name.text, sizeof(text)) == 0) {
            return name.vendor;
        }
    }
    return CpuTopology::kVendorOther;
}

// ~(0xFFFFFFFF << shift); every shift here is below 32.
uint32_t MaskOf(uint32_t shift) {
    // Example: shift 3 gives 0x7; shift 0 gives 0, so a field with no bits always reads 0.
    return shift >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu << shift);
}

// value << shift in 32 bits, where bits shifted past bit 31 are lost (0 from 32 on).
uint32_t ShiftLeft(uint32_t value, uint32_t shift) {
    return shift >= 32 ? 0 : value << shift;
}

}  // namespace

// Floor of log2(n): 8 gives 3, 6 gives 2, 0 and 1 give 0.
uint8_t CpuTopology::BitsFor(uint32_t n) {
    uint8_t bits = 0;
    while (n > 1) {
        n >>= 1;
        ++bits;
    }
    return bits;
}

CpuTopology::CpuTopology(IKernelMode* kernel) : kernel_(kernel) {
    CpuRegisters regs;
    if (Query(kLeafVendor, 0, &regs)) {
        maxStandardLeaf_ = regs.eax;
        vendor_ = VendorOf(regs);
    }
    if (Query(kLeafExtendedMax, 0, &regs)) {
        maxExtendedLeaf_ = regs.eax;
    }
    if (Query(kLeafFeatures, 0, &regs)) {
        signature_ = regs.eax;
    }

    switch (vendor_) {
    case kVendorAmd:
        ApplyAmdRule();
        break;
    case kVendorIntel:
        ApplyIntelRule();
        break;
    case kVendorCentaur:
        ApplyCentaurRule();
        break;
    default:
        ApplyGenericRule();
        break;
    }

    // Masks are taken after the rule so they match its final shifts; packageShift_ 4 gives
    // packageMask_ 0xF.
    packageMask_ = MaskOf(packageShift_);
    threadMask_ = MaskOf(threadShift_);
    dieMask_ = MaskOf(dieShift_);
}

// regs is zeroed first, so a failed query leaves all-zero registers; a null kernel_ makes every
// query fail.
bool CpuTopology::Query(uint32_t leaf, uint32_t subleaf, CpuRegisters* regs) const {
    *regs = CpuRegisters{};
    return kernel_ != nullptr && kernel_->Cpuid(0, regs, leaf, subleaf);
}

void CpuTopology::ApplyGenericRule() {
    CpuRegisters regs;
    // With the HTT flag set, the leaf-1 logical count serves as both logical and core count and
    // threadShift_ is left as it was; otherwise one processor per package and no package or thread
    // bits.
    if (maxStandardLeaf_ != 0 && Query(kLeafFeatures, 0, &regs) && (regs.edx & kFeaturesEdxHtt) != 0) {
        const uint32_t n = Field(regs.ebx, kFeaturesEbxLogicalHigh, kFeaturesEbxLogicalLow);
        logicalPerPackage_ = coresPerPackage_ = n;
        packageShift_ = BitsFor(n);
    } else {
        logicalPerPackage_ = coresPerPackage_ = 1;
        packageShift_ = threadShift_ = 0;
    }
}

void CpuTopology::ApplyAmdRule() {
    CpuRegisters topo;
    CpuRegisters sizes;
    // maxExtendedLeaf_ > leaf - 1 is the same as reaching that leaf; both counts read from it are
    // stored minus one.
    if (maxExtendedLeaf_ > kLeafAmdProcessorTopology - 1 && Query(kLeafAmdProcessorTopology, 0, &topo)) {
        const uint32_t nodes = Field(topo.ecx, kAmdTopoEcxNodesHigh, kAmdTopoEcxNodesLow) + 1;
        const uint32_t threadsPerCore = Field(topo.ebx, kAmdTopoEbxThreadsHigh, kAmdTopoEbxThreadsLow) + 1;
        threadShift_ = BitsFor(threadsPerCore);
        if (Query(kLeafAmdSizeIdentifiers, 0, &sizes)) {
            packageShift_ = Field(sizes.ecx, kSizeEcxApicIdSizeHigh, kSizeEcxApicIdSizeLow);
            logicalPerPackage_ = Field(sizes.ecx, kSizeEcxThreadsHigh, 0) + 1;
            coresPerPackage_ = logicalPerPackage_ / threadsPerCore;
            // Example: packageShift_ 4 spans 16 APIC IDs; with 2 nodes that is 8 per die and
            // dieShift_ 3.
            apicIdsPerDie_ = (1u << packageShift_) / nodes;
            dieShift_ = BitsFor(apicIdsPerDie_);
        } else {
            ApplyGenericRule();
        }
    } else if (maxExtendedLeaf_ > kLeafAmdSizeIdentifiers - 1 && Query(kLeafAmdSizeIdentifiers, 0, &sizes)) {
        const uint32_t n = Field(sizes.ecx, kSizeEcxThreadsHigh, 0) + 1;
        threadShift_ = 0;
        packageShift_ = Field(sizes.ecx, kSizeEcxApicIdSizeHigh, kSizeEcxApicIdSizeLow);
        // A zero APIC ID size field means the width comes from the thread count instead: 4 threads
        // gives 2 bits.
        if (packageShift_ == 0) {
            packageShift_ = BitsFor(n);
        }
        logicalPerPackage_ = coresPerPackage_ = n;
        // More than six is split into two dies: 12 gives 6 per die and dieShift_ BitsFor(6) = 2.
        if (n > 6) {
            apicIdsPerDie_ = n / 2;
            dieShift_ = BitsFor(apicIdsPerDie_);
        }
    } else {
        ApplyGenericRule();
    }

    // The Zen group tables are filled only here, so DecomposeAmdZen finds no member on other
    // vendors or older AMD parts.
    if (signature_ > kAmdZenFirstAbove) {
        zenGroupA_.insert(std::begin(kZenGroupA), std::end(kZenGroupA));
        zenGroupB_.insert(std::begin(kZenGroupB), std::end(kZenGroupB));
    }
}

// Needs a highest standard leaf above 10. The SMT level's shift gives the thread bits and the core
// level's shift the bits below the package; the walk also stops at level type 0 or after
// kMaxEnumeratedSubleaves.
bool CpuTopology::ApplyExtendedTopologyLeaf() {
    CpuRegisters regs;
    if (maxStandardLeaf_ <= 10 || !Query(kLeafExtendedTopology, 0, &regs)) {
        return false;
    }
    uint32_t smtCount = 0;
    uint32_t pkgCount = 0;
    uint32_t subleaf = 0;
    for (uint32_t walked = 0; walked < kMaxEnumeratedSubleaves; ++walked) {
        const uint32_t type = Field(regs.ecx, kTopologyEcxTypeHigh, kTopologyEcxTypeLow);
        if (type == 0) {
            break;
        }
        const uint32_t shift = Field(regs.eax, kTopologyEaxShiftHigh, 0);
        if (type == kTopologyTypeSmt) {
            threadShift_ = static_cast<uint8_t>(shift);
            smtCount = 1u << shift;
        } else if (type == kTopologyTypeCore) {
            packageShift_ = static_cast<uint8_t>(shift);
            pkgCount = 1u << shift;
        }
        // A level number that does not move forward would repeat the same sub-leaf for ever.
        const uint32_t next = Field(regs.ecx, kTopologyEcxLevelHigh, 0) + 1;
        if (next <= subleaf) {
            break;
        }
        subleaf = next;
        // The result is not checked: a failed query zeroes regs, so the next pass sees type 0 and
        // stops.
        Query(kLeafExtendedTopology, subleaf, &regs);
    }
    // Example: SMT shift 1 and core shift 4 give 16 logical and 8 cores per package; without a
    // core level earlier counts stay.
    if (pkgCount != 0) {
        logicalPerPackage_ = pkgCount;
        coresPerPackage_ = pkgCount / (smtCount == 0 ? 1 : smtCount);
    }
    return true;
}

bool CpuTopology::ApplyCacheParametersLeaf() {
    CpuRegisters regs;
    if (maxStandardLeaf_ <= 3 || !Query(kLeafCacheParameters, 0, &regs)) {
        return false;
    }
    // Both fields are stored minus one. Example: sharing field 1 and cores field 3 give 2 and 4,
    // so 8 logical, packageShift_ 3 and threadShift_ 1.
    const uint32_t sharing = Field(regs.eax, kCacheEaxSharingHigh, kCacheEaxSharingLow) + 1;
    const uint32_t cores = Field(regs.eax, kCacheEaxCoresHigh, kCacheEaxCoresLow) + 1;
    logicalPerPackage_ = sharing * cores;
    coresPerPackage_ = cores;
    packageShift_ = BitsFor(logicalPerPackage_);
    threadShift_ = BitsFor(sharing);
    return true;
}

void CpuTopology::ApplyIntelRule() {
    const uint32_t model = signature_ & kSignatureModelMask;
    // Leaf 11 is tried first, leaf 4 only when it is unavailable, and the NetBurst or generic rule
    // only when both are.
    if (!ApplyExtendedTopologyLeaf() && !ApplyCacheParametersLeaf()) {
        CpuRegisters regs;
        // Compared on the full signature, stepping included; these parts get one core with two
        // threads and one bit each for thread and package.
        if (Query(kLeafFeatures, 0, &regs) && regs.eax >= kIntelNetBurstFirst && regs.eax <= kIntelNetBurstLast &&
            (regs.edx & kFeaturesEdxHtt) != 0) {
            logicalPerPackage_ = 2;
            coresPerPackage_ = 1;
            packageShift_ = 1;
            threadShift_ = 1;
        } else {
            ApplyGenericRule();
        }
    }

    // Example: 4 logical processors give 2 APIC IDs per die and dieShift_ 1.
    if (model == kIntelPentiumDPresler && coresPerPackage_ > 1) {
        apicIdsPerDie_ = logicalPerPackage_ >> kIntelDualDieShift;
        dieShift_ = BitsFor(apicIdsPerDie_);
    } else if (signature_ >= kIntelCore2First && signature_ <= kIntelCore2Last && coresPerPackage_ > 2) {
        apicIdsPerDie_ = kCore2ApicIdsPerDie;
        dieShift_ = kCore2DieShift;
    }
}

void CpuTopology::ApplyCentaurRule() {
    if (!ApplyExtendedTopologyLeaf() && !ApplyCacheParametersLeaf()) {
        ApplyGenericRule();
    }
    if ((signature_ & kSignatureModelMask) == kCentaurNano) {
        apicIdsPerDie_ = kNanoApicIdsPerDie;
        dieShift_ = kNanoDieShift;
    }
    if (signature_ >= kCentaurNanoPairedFirst && signature_ <= kCentaurNanoPairedLast) {
        threadShift_ = kNanoPairedThreadShift;
    }
}

// core is the field between thread and package bits, die bits included. Example: APIC ID 0x13 with
// threadShift_ 1 and packageShift_ 4 gives thread 1, core 1, package 1. Always returns true.
bool CpuTopology::Decompose(uint32_t apicId, ThreadLocation* out) const {
    out->thread = static_cast<uint8_t>(apicId & threadMask_);
    out->core = static_cast<uint8_t>((apicId & packageMask_) >> threadShift_);
    out->package = static_cast<uint16_t>(apicId >> packageShift_);
    out->die = out->node = out->complex = 0;

    switch (vendor_) {
    case kVendorIntel:
    case kVendorCentaur:
        if (apicIdsPerDie_ != 0) {
            out->die = static_cast<uint8_t>((apicId & packageMask_) >> dieShift_);
        }
        break;
    case kVendorAmd:
        // The extended and Zen paths take their values from CPUID via Query, not from apicId; only
        // the K10 path uses apicId.
        if (maxExtendedLeaf_ >= kLeafAmdExtendedTopology) {
            DecomposeAmdExtended(out);
        } else if (maxExtendedLeaf_ > kLeafAmdProcessorTopology - 1) {
            DecomposeAmdZen(out);
        } else {
            DecomposeAmdK10(apicId, out);
        }
        break;
    default:
        break;
    }
    return true;
}

void CpuTopology::DecomposeAmdExtended(ThreadLocation* out) const {
    uint32_t threadBits = 0;
    uint32_t complexShift = 0;
    uint32_t dieShift = 0;
    CpuRegisters regs;
    // Levels are expected in order core, complex, die, socket: each case uses shifts saved by the
    // earlier ones, which stay 0 if a level is missing or a query fails.
    for (uint32_t subleaf = 0; subleaf < kAmdExtendedTopologySubleaves; ++subleaf) {
        if (!Query(kLeafAmdExtendedTopology, subleaf, &regs)) {
            continue;
        }
        const uint32_t x2ApicId = regs.edx;
        const uint32_t shift = Field(regs.eax, kTopologyEaxShiftHigh, 0);
        const uint32_t below = x2ApicId & MaskOf(shift);
        switch (Field(regs.ecx, kTopologyEcxTypeHigh, kTopologyEcxTypeLow)) {
        case kAmdLevelCore:
            out->thread = static_cast<uint8_t>(below);
            threadBits = shift;
            break;
        case kAmdLevelComplex:
            complexShift = shift;
            break;
        case kAmdLevelDie:
            out->complex = static_cast<uint8_t>(below >> complexShift);
            dieShift = shift;
            break;
        case kAmdLevelSocket:
            out->core = static_cast<uint16_t>(below >> threadBits);
            out->die = static_cast<uint8_t>(below >> dieShift);
            out->package = static_cast<uint16_t>(x2ApicId >> shift);
            break;
        default:
            break;
        }
    }
    out->node = 0;
}

void CpuTopology::DecomposeAmdZen(ThreadLocation* out) const {
    CpuRegisters regs;
    if (!Query(kLeafAmdProcessorTopology, 0, &regs)) {
        return;
    }
    const uint32_t sig = signature_ & kSignatureSteppingMask;
    const bool inA = zenGroupA_.count(sig) != 0;
    const bool inB = zenGroupB_.count(sig) != 0;
    const bool zen3 = signature_ > kAmdZen3FirstAbove;

    const uint32_t nodes = Field(regs.ecx, kAmdTopoEcxNodesHigh, kAmdTopoEcxNodesLow) + 1;
    // The modulo keeps the node below the node count: 2 nodes and node ID 3 give 1.
    const uint32_t nodeId = Field(regs.ecx, kAmdTopoEcxNodeIdHigh, 0) % nodes;
    const uint32_t coreId = Field(regs.ebx, kAmdTopoEbxCoreIdHigh, 0);
    const uint32_t threadBits = Field(regs.ebx, kAmdTopoEbxThreadsHigh, kAmdTopoEbxThreadsLow);
    // Example: core ID 5 with thread field 1 spreads to 10 (0b1010): die (10 >> 4) & 0xF = 0,
    // older CCX (10 >> 3) & 1 = 1, newer CCX (5 >> 2) & 1 = 1.
    const uint32_t spread = ShiftLeft(coreId, threadBits);

    out->node = out->die = static_cast<uint8_t>(nodeId);
    out->core = static_cast<uint16_t>(coreId);
    if (inB || zen3) {
        out->die = static_cast<uint8_t>((spread >> kZenCcdBitsLow) & 0xF);
    }
    if (inB) {
        out->complex = static_cast<uint8_t>((coreId >> kZenCcxBitB) & 1);
    } else if (inA) {
        out->complex = static_cast<uint8_t>((spread >> kZenCcxBitA) & 1);
    }
}

void CpuTopology::DecomposeAmdK10(uint32_t apicId, ThreadLocation* out) const {
    const bool k10 = signature_ >= kAmdK10First && signature_ <= kAmdK10Last;
    // A zero apicIdsPerDie_ is read as 1. Example: 6 per die and APIC ID 7 within the package give
    // node and die 1.
    if (k10 && coresPerPackage_ > 6) {
        const uint32_t perDie = apicIdsPerDie_ == 0 ? 1 : apicIdsPerDie_;
        out->node = out->die = static_cast<uint8_t>((apicId & packageMask_) / perDie);
    }
}
