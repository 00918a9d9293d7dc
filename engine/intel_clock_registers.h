// Fields of the Intel registers the clock rules read (Intel SDM vol. 4, "Model-Specific
// Registers"; vol. 2A, CPUID leaves 0x15 and 0x16). The register numbers are in intel_msr.h;
// lo and hi name the eax and edx halves of the 64-bit value.
#pragma once

#include "engine/gp_reg_info.h"

#include <cstdint>

namespace ardentis::intel {

// MSR 0x17 IA32_PLATFORM_ID, low half: maximum qualified ratio (Core 2, Atom).
constexpr BitField kPlatformIdLoRatio{15, 8};
    constexpr uint32_t kRatioMask = 0x5F;      // ratio field without its reserved bit 5
    constexpr uint32_t kRatioWhole = 0x1F;     // whole part of the ratio
    constexpr unsigned kRatioHalfBit = 6;      // "+ 0.5" (Penryn non-integer ratios)
// MSR 0x2A EBL_CR_POWERON.
constexpr BitField kPowerOnLoNetBurstRatio{11, 8};
constexpr BitField kPowerOnLoP6BusKey{19, 18};
constexpr BitField kPowerOnLoP6RatioKey{25, 22};
    constexpr unsigned kPowerOnP6RatioShift = 22;
    constexpr uint32_t kPowerOnP6RatioKeyMask = 0x2F;  // later P6: bit 27 extends the key
    constexpr uint32_t kP6LastShortRatioKeySignature = 0x681;
    constexpr uint32_t kP6FirstBusKeySignature = 0x630;
// MSR 0x2C MSR_EBC_FREQUENCY_ID (NetBurst).
constexpr BitField kBusFrequencyIdLoStartRatio{31, 24};
constexpr BitField kBusFrequencyIdLoBusKey{18, 16};
constexpr BitField kBusFrequencyIdLoRatioT{15, 8};
constexpr BitField kBusFrequencyIdLoRatioO{7, 0};
    constexpr uint32_t kNetBurstSpecialRatio = 60;
// MSR 0xCD MSR_FSB_FREQ.
constexpr BitField kFsbFrequencyLoCode{2, 0};
constexpr BitField kFsbFrequencyLoWideCode{3, 0};
// MSR 0xCE MSR_PLATFORM_INFO.
constexpr BitField kPlatformInfoLoMaxRatio{15, 8};
constexpr BitField kPlatformInfoHiMinRatio{15, 8};  // MSR bits 47:40
// MSR 0x198 IA32_PERF_STATUS.
constexpr BitField kPerfStatusLoRatio{15, 8};
constexpr BitField kPerfStatusLoNehalemRatio{7, 0};
constexpr BitField kPerfStatusLoNetBurstRatio{12, 8};
    constexpr unsigned kPerfStatusLoHalfBusBit = 15;  // mobile Core 2: bus runs at half speed
constexpr BitField kPerfStatusHiMaxRatio{15, 8};
constexpr BitField kPerfStatusHiMinRatio{31, 24};
// MSR 0x1AD MSR_TURBO_RATIO_LIMIT: one-core turbo ratio.
constexpr BitField kTurboRatioLimitLoOneCore{7, 0};
constexpr BitField kTurboRatioLimitLoSecondField{15, 8};

// The memory-controller register holding the bus clock in kHz.
constexpr uint32_t kMchbarBusClockOffset = 0x5F60;
// Overclocking mailbox commands.
constexpr uint8_t kOcMailboxFirstProbe = 1;
constexpr uint8_t kOcMailboxSecondProbe = 2;
constexpr uint8_t kOcMailboxBusClock = 5;       // bus clock in kHz
constexpr uint8_t kOcMailboxStatusNoAnswer = 0x1F;
constexpr uint32_t kOcMailboxFirstSignature = 0x106A0;

}  // namespace ardentis::intel
