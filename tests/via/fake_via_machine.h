// A VIA/Centaur machine behind FakeKernelMode for engine tests: the table-driven CPUID leaves
// and MSRs of the Intel fake machine under the "CentaurHauls" vendor, with helpers for the
// Centaur leaves.
#pragma once

#include "engine/fake_intel_machine.h"
#include "engine/via.h"

#include <memory>

namespace ardentis::test {

class FakeViaMachine : public FakeIntelMachine {
public:
    // A "CentaurHauls" processor with the given CPUID leaf 1 eax; highest leaf maxLeaf.
    FakeViaMachine(uint32_t signatureRaw, uint32_t maxLeaf) : FakeIntelMachine(signatureRaw, maxLeaf) {
        SetVendor("CentaurHauls", maxLeaf);
    }

    // The highest Centaur leaf and the Centaur feature leaf.
    void SetCentaurLeaves(uint32_t highest) {
        SetLeaf(0xC0000000, highest, 0, 0, 0);
        SetLeaf(0xC0000001, 0, 0, 0, 0x3FCC);
    }

    // A CVIA on this machine. Not initialised.
    std::unique_ptr<CVIA> ViaEngine() { return std::make_unique<CVIA>(&kernel); }
};

}  // namespace ardentis::test
