// CpuTopology: how a processor splits its APIC IDs into package, die, complex, core and
// thread numbers, detected once with CPUID through IKernelMode.
#pragma once

#include "platform/kernel_mode.h"
#include "platform/thread_location.h"

#include <cstdint>
#include <set>

class CpuTopology {
public:
    enum Vendor : uint8_t { kVendorOther = 0, kVendorAmd = 1, kVendorIntel = 2, kVendorCentaur = 3 };

    // Detects the layout with CPUID on the calling thread. A null kernel, or failed CPUID,
    // leaves one logical processor per package.
    explicit CpuTopology(IKernelMode* kernel);

    // Splits apicId into out (which the caller zeroes). AMD processors are asked for parts of
    // the answer with CPUID on the calling thread, so the caller pins it to the processor
    // whose APIC ID this is. Returns true.
    bool Decompose(uint32_t apicId, ThreadLocation* out) const;

    Vendor GetVendor() const { return vendor_; }
    uint8_t GetPackageShift() const { return packageShift_; }
    uint8_t GetThreadShift() const { return threadShift_; }
    uint8_t GetDieShift() const { return dieShift_; }
    uint32_t GetPackageMask() const { return packageMask_; }
    uint32_t GetThreadMask() const { return threadMask_; }
    uint32_t GetDieMask() const { return dieMask_; }
    uint32_t GetLogicalPerPackage() const { return logicalPerPackage_; }
    uint32_t GetCoresPerPackage() const { return coresPerPackage_; }
    uint32_t GetApicIdsPerDie() const { return apicIdsPerDie_; }

    // Floor of log2(n); 0 for 0 and 1.
    static uint8_t BitsFor(uint32_t n);

private:
    bool Query(uint32_t leaf, uint32_t subleaf, CpuRegisters* regs) const;

    void ApplyGenericRule();
    void ApplyAmdRule();
    void ApplyIntelRule();
    void ApplyCentaurRule();
    bool ApplyExtendedTopologyLeaf();  // Intel leaf 0xB
    bool ApplyCacheParametersLeaf();   // Intel leaf 4

    void DecomposeAmdExtended(ThreadLocation* out) const;  // leaf 0x80000026
    void DecomposeAmdZen(ThreadLocation* out) const;       // leaf 0x8000001E
    void DecomposeAmdK10(uint32_t apicId, ThreadLocation* out) const;

    IKernelMode* kernel_;
    Vendor vendor_ = kVendorOther;
    uint8_t packageShift_ = 0;
    uint8_t threadShift_ = 0;
    uint8_t dieShift_ = 0;
    uint32_t packageMask_ = 0;
    uint32_t threadMask_ = 0;
    uint32_t dieMask_ = 0;
    uint32_t logicalPerPackage_ = 0;
    uint32_t coresPerPackage_ = 0;
    uint32_t apicIdsPerDie_ = 0;
    std::set<uint32_t> zenGroupA_;
    std::set<uint32_t> zenGroupB_;

    uint32_t maxStandardLeaf_ = 0;
    uint32_t maxExtendedLeaf_ = 0;
    uint32_t signature_ = 0;  // CPUID leaf 1 eax, 0 when unread
};
