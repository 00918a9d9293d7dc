/*
 * Picks the engine class from the vendor text of CPUID leaf 0, assembled from ebx, edx and ecx in
 * that order; a null kernel, a failed CPUID call or an unknown vendor yields null.
 */
#include "engine/create_engine.h"

#include "engine/intel.h"
#include "engine/via.h"
#include "platform/kernel_mode.h"

#include <cstring>

namespace {

constexpr char kVendorIntel[] = "GenuineIntel";
constexpr char kVendorCentaur[] = "CentaurHauls";

}  // namespace

std::unique_ptr<CArdentis> CreateEngine(IKernelMode* kernel) {
    CpuRegisters leaf0;
    if (kernel == nullptr || !kernel->Cpuid(0, &leaf0, 0, 0)) {
        return nullptr;
    }
    // The thirteenth zero byte terminates the text for strcmp.
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    if (std::strcmp(vendor, kVendorIntel) == 0) {
        return std::make_unique<CIntel>(kernel);
    }
    if (std::strcmp(vendor, kVendorCentaur) == 0) {
        return std::make_unique<CVIA>(kernel);
    }
    return nullptr;
}
