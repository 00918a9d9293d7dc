// VIA/Centaur model-specific registers and CPUID leaves the VIA engine reads, with the fields it
// uses. Fields are bit ranges of the low (eax) or high (edx) half of the 64-bit value, or of the
// named CPUID output register.
#pragma once

#include "engine/gp_reg_info.h"

#include <cstdint>

namespace ardentis::via {

constexpr uint32_t kMsrApicBase = 0x1B;
constexpr uint32_t kMsrPowerOnConfig = 0x2A;
    constexpr BitField kPowerOnConfigLoMultiplier{25, 22};  // C3 multiplier code bits 3:0
    constexpr unsigned kPowerOnConfigLoMultiplierHighBit = 27;  // C3 multiplier code bit 4
    constexpr BitField kPowerOnConfigLoBus{19, 18};             // C3 bus clock code
constexpr uint32_t kMsrFsbFrequency = 0xCD;
    constexpr BitField kFsbFrequencyLoBus{2, 0};  // Nano bus clock code
constexpr uint32_t kMsrWinChipDivisor = 0x10A;
    constexpr BitField kWinChipDivisorLo{1, 0};  // multiplier denominator - 2
constexpr uint32_t kMsrWinChipMultiplier = 0x147;
    constexpr BitField kWinChipMultiplierLo{26, 23};  // multiplier numerator - 2 (0: none)
constexpr uint32_t kMsrPerfStatus = 0x198;
    constexpr BitField kPerfStatusLoMultiplier{15, 8};  // current multiplier code
    constexpr BitField kPerfStatusLoVid{7, 0};          // current voltage identifier
    constexpr BitField kPerfStatusHiMaxMultiplier{15, 8};
    constexpr BitField kPerfStatusHiMinMultiplier{31, 24};
    constexpr BitField kPerfStatusHiVid{7, 0};  // highest-state voltage identifier
constexpr uint32_t kMsrPerfControl = 0x199;
constexpr uint32_t kMsrClockModulation = 0x19A;
constexpr uint32_t kMsrPowerStatusModel10 = 0x1107;  // C7 of model 10
constexpr uint32_t kMsrPowerStatusModel13 = 0x110F;  // C7 of model 13
constexpr uint32_t kMsrC3Configuration = 0x110A;
    constexpr unsigned kC3ConfigurationLoMobileBit = 15;
constexpr uint32_t kMsrC3FeatureControl = 0x1147;
constexpr uint32_t kMsrPlatformModel10 = 0x1153;
    constexpr BitField kPlatformModel10LoA{19, 18};  // platform flags = A XOR B
    constexpr BitField kPlatformModel10LoB{21, 20};
constexpr uint32_t kMsrPlatformModel13 = 0x1154;
    constexpr BitField kPlatformModel13LoA{3, 2};  // platform flags = A XOR B (bits 5:4)
    constexpr BitField kPlatformModel13LoB{5, 4};
constexpr uint32_t kMsrTemperature = 0x1423;
    constexpr uint32_t kTemperatureLoMask = 0xFFFFFF;  // degrees Celsius

// CPUID leaves and fields.
constexpr uint32_t kLeafVendor = 0x0;
constexpr uint32_t kLeafFeatures = 0x1;
    constexpr uint32_t kSignatureMask = 0xFFFFFFF0;  // leaf 1 eax without the stepping
    constexpr BitField kSignatureStepping{3, 0};
    constexpr unsigned kFeaturesEdxMultiThreadingBit = 28;
    constexpr unsigned kFeaturesEcxVmxBit = 5;
    constexpr unsigned kFeaturesEcxSmxBit = 6;
    constexpr unsigned kFeaturesEcxEistBit = 7;
constexpr uint32_t kLeafCacheParameters = 0x4;
    constexpr BitField kCacheParametersEaxType{4, 0};  // 0: no more caches
    constexpr BitField kCacheParametersEaxLevel{7, 5};
    constexpr BitField kCacheParametersEbxWays{31, 22};
    constexpr BitField kCacheParametersEbxPartitions{21, 12};
    constexpr BitField kCacheParametersEbxLineSize{11, 0};
constexpr uint32_t kLeafExtendedMax = 0x80000000;
constexpr uint32_t kLeafExtendedFeatures = 0x80000001;
    constexpr unsigned kExtendedFeaturesEdxNoExecuteBit = 20;
constexpr uint32_t kLeafBrandFirst = 0x80000002;
constexpr uint32_t kLeafBrandLast = 0x80000004;
constexpr uint32_t kLeafL1Cache = 0x80000005;
constexpr uint32_t kLeafL2Cache = 0x80000006;
    constexpr BitField kL2CacheEcxSizeKb{31, 16};
constexpr uint32_t kLeafCentaurMax = 0xC0000000;
constexpr uint32_t kLeafCentaurFeatures = 0xC0000001;
// C7: temperature in eax bits 31:8 (bit 7: half a degree above it, rounded up), the perfStatus
// halves in ebx and ecx.
constexpr uint32_t kLeafC7PowerState = 0xC0000002;
    constexpr BitField kC7PowerStateEaxCelsius{31, 8};
    constexpr unsigned kC7PowerStateEaxRoundUpBit = 7;
// Nano: temperature in eax, the perfStatus halves in ebx and ecx.
constexpr uint32_t kLeafNanoPowerState = 0xC0000004;

// Processor signatures: CPUID leaf 1 eax without the stepping.
constexpr uint32_t kSigWinChipC6 = 0x540;
constexpr uint32_t kSigWinChip2 = 0x580;
constexpr uint32_t kSigWinChip3 = 0x590;
constexpr uint32_t kSigC3Samuel = 0x660;
constexpr uint32_t kSigC3Samuel2 = 0x670;
constexpr uint32_t kSigC3EzraT = 0x680;
constexpr uint32_t kSigC3Nehemiah = 0x690;
constexpr uint32_t kSigC7Model10 = 0x6A0;
constexpr uint32_t kSigC7Model13 = 0x6D0;
constexpr uint32_t kSigNano = 0x6F0;

}  // namespace ardentis::via
