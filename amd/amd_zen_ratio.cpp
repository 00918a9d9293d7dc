#include "amd/amd_zen_ratio.h"

namespace {

constexpr uint16_t kFamily1Ah = 0x1A;

// Before family 1Ah (AMD PPR "CpuFid", "CpuDfsId").
constexpr uint64_t kFidMask = 0xFF;
constexpr unsigned kDidShift = 8;
constexpr uint64_t kDidMask = 0x3F;
constexpr int64_t kFidStep = 250;  // 0.25 x 1000
constexpr uint64_t kDidUnit = 8;   // DID 8 divides by one
// From family 1Ah: the core frequency in 5 MHz steps, a multiplier in steps of 0.05.
constexpr uint64_t kFreqMask = 0xFFF;
constexpr uint64_t kLowestFreq = 16;
constexpr int64_t kFreqStep = 50;

constexpr int64_t kVidTop = 1550000;  // microvolts at VID 0
constexpr int64_t kVidStep = 6250;

}  // namespace

int64_t DecodeZenRatio(uint64_t value, uint16_t family) {
    if (family >= kFamily1Ah) {
        const uint64_t f = value & kFreqMask;
        return f >= kLowestFreq ? static_cast<int64_t>(f) * kFreqStep : 0;
    }
    const int64_t fid = static_cast<int64_t>(value & kFidMask);
    const int64_t did = static_cast<int64_t>((value >> kDidShift) & kDidMask);
    int64_t ratio = fid * kFidStep;
    if (did > static_cast<int64_t>(kDidUnit - 1)) {
        ratio = ratio * static_cast<int64_t>(kDidUnit) / did;
    }
    return ratio;
}

int64_t DecodeZenVoltage(uint64_t value) {
    return kVidTop - static_cast<int64_t>((value >> HW_PSTATE_VID_SHIFT) & HW_PSTATE_VID_MASK) * kVidStep;
}
