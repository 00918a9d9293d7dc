/*
 * Caches, per MSR number, whether one read through the kernel client succeeded; the lookup, the
 * read and the store all happen under one lock.
 */
#include "platform/msr_readable.h"

#include "platform/ckernel_mode.h"

namespace ardentis {

bool MsrReadabilityCache::IsReadable(IKernelMode& kernel, uint32_t msr) {
    CSimpleMutex::CMutexObject lock(mutex_, true);
    const auto known = readable_.find(msr);
    if (known != readable_.end()) {
        return known->second;
    }
    CpuRegisters regs;
    regs.ecx = msr;
    const bool readable = kernel.ReadMsr(0, &regs);
    // Failures are stored too, so no MSR is read twice.
    readable_.emplace(msr, readable);
    return readable;
}

}  // namespace ardentis

bool IsMsrReadable(uint32_t msr) {
    static ardentis::MsrReadabilityCache cache;
    return cache.IsReadable(*Singleton<CKernelMode>::Instance(), msr);
}
