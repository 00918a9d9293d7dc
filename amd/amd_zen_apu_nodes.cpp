/*
 * Gives each single-CCD node class its core layout: each EnumerateCores hands EnumerateSingleCcd a
 * fixed set of values, and the Zen 4 and Zen 5 APU nodes also override initialisation or the
 * limit-register block.
 */
#include "amd/amd_zen_apu_nodes.h"

namespace {

// Function 1 dwords with the enabled-core bits.
constexpr uint32_t kCoreEnableZen1 = 0x300;
constexpr uint32_t kCoreEnableZen4 = 0x140;

constexpr uint32_t kRembrandtModelGroup = 0x40;

constexpr AmdNodeExtraBlocks kZen4ApuExtraBlocks{false, 0x6F000, 96};

constexpr uint32_t kZen5ApuLimitRegisterBlock = 0x3820000;

// Strix Point: bits 0, 2, 4 and 6 are the four Zen 5 cores, bits 8 to 15 the eight Zen 5c cores.
constexpr int8_t kStrixPointCoreOfBit[16] = {0, -1, 1, -1, 2, -1, 3, -1, 4, 5, 6, 7, 8, 9, 10, 11};

}  // namespace

void AmdZen1CpuNode::EnumerateCores() { EnumerateSingleCcd({8, kCoreEnableZen1, 0x25C, 0, {}}); }

void AmdZen1ApuNode::EnumerateCores() { EnumerateSingleCcd({4, kCoreEnableZen1, 0x254, 0, {}}); }

void AmdZen2ApuNode::EnumerateCores() { EnumerateSingleCcd({8, kCoreEnableZen1, 0x3E8, 11, {}}); }

void AmdZen3ApuNode::EnumerateCores() {
    // Two layouts by model group: the 0x40 group gets its own offset and value, every other Zen 3
    // APU model the second one.
    if (GetModelGroup() == kRembrandtModelGroup) {
        EnumerateSingleCcd({8, kCoreEnableZen1, 0x4DC, 7, {}});
    } else {
        EnumerateSingleCcd({8, kCoreEnableZen1, 0x448, 11, {}});
    }
}

bool AmdZen4ApuNode::Initialize() { return InitializeWith(kZen4ApuExtraBlocks); }

void AmdZen4ApuNode::EnumerateCores() { EnumerateSingleCcd({8, kCoreEnableZen4, 0x528, 7, {}}); }

uint32_t AmdZen5ApuNode::GetLimitRegisterBlock() const { return kZen5ApuLimitRegisterBlock; }

// The only node that passes a bit-to-core table; the others pass an empty one.
void AmdZen5ApuNode::EnumerateCores() { EnumerateSingleCcd({16, kCoreEnableZen4, 0xAB0, 5, kStrixPointCoreOfBit}); }
