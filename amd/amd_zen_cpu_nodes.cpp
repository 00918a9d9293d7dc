#include "amd/amd_zen_cpu_nodes.h"

namespace {

// Model groups whose CCD masks sit in the primary fuse pair.
constexpr uint32_t kMatisseModelGroup = 0x70;
constexpr uint32_t kVermeerModelGroup = 0x20;
// Model groups with a CCD-mask layout of their own.
constexpr uint32_t kGenoaModelGroup = 0x10;
constexpr uint32_t kRaphaelModelGroup = 0x60;
constexpr uint32_t kGraniteRidgeModelGroup = 0x40;

// Function 1 core-enable dwords and the per-CCD fuse dword with the disabled cores.
constexpr AmdNodeCcdCoreRegisters kZen2CcdCores{0x300, 0x598};
constexpr AmdNodeCcdCoreRegisters kZen4CcdCores{0x140, 0x4D0};
constexpr AmdNodeCcdCoreRegisters kZen5CcdCores{0x140, 0x3DC};

constexpr uint32_t kZen5CcdRegisterBase = 0x304A0000;

constexpr AmdNodeExtraBlocks kZen2CpuBlocks{true, 0, 0};
constexpr AmdNodeExtraBlocks kZen4CpuBlocks{true, 0x73000, 96};

}  // namespace

bool AmdZen2CpuNode::Initialize() { return InitializeWith(kZen2CpuBlocks); }

void AmdZen2CpuNode::EnumerateCores() {
    EnumerateCcds(ReadEightCcdMasks(GetModelGroup() == kMatisseModelGroup), kZen2CcdCores);
}

bool AmdZen3CpuNode::Initialize() { return InitializeWith(kZen2CpuBlocks); }

void AmdZen3CpuNode::EnumerateCores() {
    EnumerateCcds(ReadEightCcdMasks(GetModelGroup() == kVermeerModelGroup), kZen2CcdCores);
}

bool AmdZen4CpuNode::Initialize() { return InitializeWith(kZen4CpuBlocks); }

void AmdZen4CpuNode::EnumerateCores() {
    switch (GetModelGroup()) {
        case kGenoaModelGroup:
            EnumerateCcds(ReadTwelveCcdMasks(), kZen4CcdCores);
            break;
        case kRaphaelModelGroup:
            EnumerateCcds(ReadTwoCcdMasks(), kZen4CcdCores);
            break;
        default:
            // Bergamo: no CCD layout known here.
            break;
    }
}

bool AmdZen5CpuNode::Initialize() { return InitializeWith(kZen4CpuBlocks); }

uint32_t AmdZen5CpuNode::GetCcdRegisterBase() const { return kZen5CcdRegisterBase; }

void AmdZen5CpuNode::EnumerateCores() {
    if (GetModelGroup() == kGraniteRidgeModelGroup) {
        EnumerateCcds(ReadTwoCcdMasks(), kZen5CcdCores);
    }
}
