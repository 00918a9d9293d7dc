// Core enumeration of the SMU nodes: which CCDs are present and which of their cores are
// enabled, from the fuse registers of the SMN space and the core-enable dwords of function 1.
#include "amd/amd_cpu_node.h"

namespace {

// The fuse block that holds the CCD masks of the multi-CCD parts.
constexpr uint32_t kCcdFuseBlock = 0x5D000;

// Zen 2 / Zen 3: 64-bit fuse words, low dword first; present CCDs in bits 29:22, disabled
// CCDs in bits 37:30.
constexpr uint32_t kEightCcdFusesPrimary = 0x218;
// Read when the primary pair is not preferred or fails to read.
constexpr uint32_t kEightCcdFusesFallback = 0x228;
constexpr uint32_t kEightCcdPresentShift = 22;
// The disabled field, bits 37:30, straddles the two dwords, so both are read and joined before
// shifting.
constexpr uint32_t kEightCcdDisabledShift = 30;
constexpr uint32_t kEightCcdFieldMask = 0xFF;
constexpr uint32_t kEightCcdCount = 8;

// Zen 4 server: present CCDs in bits 33:22 of the pair at 3B8h, disabled CCDs in bits 13:2 of
// its high dword.
constexpr uint32_t kTwelveCcdFuses = 0x3B8;
// The present field, bits 33:22, also crosses into the high dword.
constexpr uint32_t kTwelveCcdPresentShift = 22;
// Unlike the present field, this shift applies to the high dword alone.
constexpr uint32_t kTwelveCcdDisabledShift = 2;
constexpr uint32_t kTwelveCcdFieldMask = 0xFFF;
constexpr uint32_t kTwelveCcdCount = 12;

// Zen 4 / Zen 5 desktop: dword 3BCh, present CCDs in bits 23:22, disabled in bits 25:24.
constexpr uint32_t kTwoCcdFuses = 0x3BC;
constexpr uint32_t kTwoCcdPresentShift = 22;
constexpr uint32_t kTwoCcdDisabledShift = 24;
constexpr uint32_t kTwoCcdFieldMask = 0x3;
constexpr uint32_t kTwoCcdCount = 2;

constexpr uint32_t kCoresPerCcd = 8;
// Each function-1 enable dword holds four CCDs, one byte each: CCD 5 reads the dword at
// enableRegister + 4 and takes its bits 15:8.
constexpr uint32_t kCcdsPerEnableDword = 4;
constexpr uint32_t kCcdByteMask = 0xFF;

// A CCD with no records counts as empty and also as all disabled.
void Finish(CcdRecord& ccd) {
    ccd.empty = ccd.cores.empty();
    ccd.allDisabled = true;
    for (const CoreRecord& core : ccd.cores) {
        if (!core.disabled) {
            ccd.allDisabled = false;
        }
    }
}

}  // namespace

// Builds one CCD from a function-1 enable dword and a fuse dword in the limit block. If either
// read fails, no CCD is added and ccdMask stays as it was.
void AmdCpuNode::EnumerateSingleCcd(const AmdNodeSingleCcdLayout& layout) {
    // The check for 32 avoids a shift by the full width. coreBits 6 gives mask 0x3F.
    const uint32_t mask = layout.coreBits >= 32 ? 0xFFFFFFFF : (1u << layout.coreBits) - 1;
    uint32_t enabled = 0;
    uint32_t fuses = 0;
    if (!ReadFunction1(layout.enableRegister, enabled) ||
        !ReadSmn(GetLimitRegisterBlock() + layout.fuseOffset, fuses)) {
        return;
    }
    CcdRecord ccd;
    ccd.id = 0;
    ccd.index = 0;
    ccd.enabledMask = enabled & mask;
    // A set fuse bit means the core is fused off: fuses 0x30 with shift 0 and coreBits 6 leave
    // notDisabled 0x0F.
    ccd.notDisabledMask = ~(fuses >> layout.fuseShift) & mask;
    // Only cores that are both enabled and not fused off get a record, so every record this method
    // adds is enabled.
    const uint32_t usable = ccd.enabledMask & ccd.notDisabledMask;
    for (uint32_t bit = 0; bit < layout.coreBits; ++bit) {
        if ((usable >> bit & 1) == 0) {
            continue;
        }
        // Without a table, the bit number is the core number. Bits past the table's end, or mapped
        // to a negative entry, are skipped.
        const int core = layout.coreOfBit.empty() ? static_cast<int>(bit)
                         : bit < layout.coreOfBit.size() ? layout.coreOfBit[bit]
                                                         : -1;
        if (core < 0) {
            continue;
        }
        // The position is the count of records so far, so positions run 0, 1, 2 without gaps.
        ccd.cores.push_back({false, static_cast<uint32_t>(core), static_cast<int32_t>(ccd.cores.size())});
    }
    Finish(ccd);
    ccds.push_back(ccd);
    ccdMask = 1;
}

void AmdCpuNode::EnumerateCcds(const std::optional<AmdNodeCcdMasks>& masks, const AmdNodeCcdCoreRegisters& registers) {
    // Does nothing when the masks could not be read.
    if (!masks) {
        return;
    }
    // Example: present 0x0F and disabled 0x04 give 0x0B, so CCDs 0, 1 and 3 get records with index
    // 0, 1 and 2.
    ccdMask = masks->present & ~masks->disabled;
    for (uint32_t id = 0; id < masks->count; ++id) {
        if ((ccdMask >> id & 1) != 0) {
            CcdRecord ccd;
            ccd.id = id;
            ccd.index = static_cast<uint32_t>(ccds.size());
            ccds.push_back(ccd);
        }
    }
    for (CcdRecord& ccd : ccds) {
        uint32_t enableDword = 0;
        uint32_t fuses = 0;
        if (!ReadFunction1(registers.enableRegister + (ccd.id & ~(kCcdsPerEnableDword - 1)), enableDword) ||
            !ReadSmn(GetCcdRegisterBase() + CcdOffset(ccd.id) + registers.fuseOffset, fuses)) {
            // The enumeration ends here; this and the later CCDs keep no core records.
            return;
        }
        const uint32_t enabled = enableDword >> ((ccd.id % kCcdsPerEnableDword) * 8) & kCcdByteMask;
        // Fused-off cores get no record at all. Cores that are not fused off but are missing from
        // the enable byte get a disabled record with position -1. Example: fuses 0xC0 with enable
        // byte 0x1F give cores 0-4 at positions 0-4 and a disabled core 5.
        const uint32_t notDisabled = ~fuses & kCcdByteMask;
        ccd.enabledMask = enabled;
        ccd.notDisabledMask = notDisabled;
        int32_t position = 0;
        for (uint32_t bit = 0; bit < kCoresPerCcd; ++bit) {
            if ((notDisabled >> bit & 1) == 0) {
                continue;
            }
            const bool disabled = (enabled >> bit & 1) == 0;
            ccd.cores.push_back({disabled, bit, disabled ? -1 : position++});
        }
        Finish(ccd);
    }
}

// The fuse words sit in the fixed fuse block, not in the generation's limit block. With
// preferPrimary false, only the fallback pair is read.
std::optional<AmdNodeCcdMasks> AmdCpuNode::ReadEightCcdMasks(bool preferPrimary) {
    auto readPair = [this](uint32_t offset) -> std::optional<uint64_t> {
        uint32_t low = 0;
        uint32_t high = 0;
        if (!ReadSmn(kCcdFuseBlock + offset, low) || !ReadSmn(kCcdFuseBlock + offset + 4, high)) {
            return std::nullopt;
        }
        return static_cast<uint64_t>(high) << 32 | low;
    };
    std::optional<uint64_t> fuses;
    if (preferPrimary) {
        fuses = readPair(kEightCcdFusesPrimary);
    }
    if (!fuses) {
        fuses = readPair(kEightCcdFusesFallback);
    }
    if (!fuses) {
        return std::nullopt;
    }
    // Example: a joined word with bits 29:22 = 0x03 and bits 37:30 = 0x02 gives present 0x03 and
    // disabled 0x02, so only CCD 0 is used.
    return AmdNodeCcdMasks{static_cast<uint32_t>(*fuses >> kEightCcdPresentShift) & kEightCcdFieldMask,
                    static_cast<uint32_t>(*fuses >> kEightCcdDisabledShift) & kEightCcdFieldMask, kEightCcdCount};
}

// Both dwords are needed: the present bits come from the joined pair, the disabled bits from the
// high dword only.
std::optional<AmdNodeCcdMasks> AmdCpuNode::ReadTwelveCcdMasks() {
    uint32_t low = 0;
    uint32_t high = 0;
    if (!ReadSmn(kCcdFuseBlock + kTwelveCcdFuses, low) || !ReadSmn(kCcdFuseBlock + kTwelveCcdFuses + 4, high)) {
        return std::nullopt;
    }
    const uint64_t fuses = static_cast<uint64_t>(high) << 32 | low;
    return AmdNodeCcdMasks{static_cast<uint32_t>(fuses >> kTwelveCcdPresentShift) & kTwelveCcdFieldMask,
                    high >> kTwelveCcdDisabledShift & kTwelveCcdFieldMask, kTwelveCcdCount};
}

// One dword is enough here. For example, bits 23:22 = 3 and bits 25:24 = 2 give present 3 and
// disabled 2, so ccdMask becomes 1.
std::optional<AmdNodeCcdMasks> AmdCpuNode::ReadTwoCcdMasks() {
    uint32_t fuses = 0;
    if (!ReadSmn(kCcdFuseBlock + kTwoCcdFuses, fuses)) {
        return std::nullopt;
    }
    return AmdNodeCcdMasks{fuses >> kTwoCcdPresentShift & kTwoCcdFieldMask, fuses >> kTwoCcdDisabledShift & kTwoCcdFieldMask,
                    kTwoCcdCount};
}
