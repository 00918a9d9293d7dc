// Intel model-specific registers and CPUID leaves the engine reads, with the fields it uses
// (Intel SDM vol. 4, "Model-Specific Registers"; vol. 2A, "CPUID"). Fields are given as bit
// ranges of the low (eax) or high (edx) half of the 64-bit value.
#pragma once

#include "engine/gp_reg_info.h"

#include <cstdint>

namespace ardentis::intel {

constexpr uint32_t kMsrPlatformId = 0x17;
    constexpr BitField kPlatformIdHi{20, 18};       // edx: platform id (MSR bits 52:50)
    constexpr unsigned kPlatformIdHiNetBurstBit = 17;
    constexpr unsigned kPlatformIdLoRatioLockedBit = 27;
    constexpr BitField kPlatformIdLoMaxRatio{15, 8};
constexpr uint32_t kMsrApicBase = 0x1B;
constexpr uint32_t kMsrPowerOnConfig = 0x2A;
constexpr uint32_t kMsrBusFrequencyId = 0x2C;
constexpr uint32_t kMsrMicrocode = 0x8B;
constexpr uint32_t kMsrFsbFrequency = 0xCD;
constexpr uint32_t kMsrPlatformInfo = 0xCE;
    constexpr unsigned kPlatformInfoLoRatioUnlockedBit = 27;
    constexpr BitField kPlatformInfoLoExtreme{29, 28};
constexpr uint32_t kMsrMperf = 0xE7;
constexpr uint32_t kMsrAperf = 0xE8;
constexpr uint32_t kMsrExtConfig = 0xEE;
    constexpr unsigned kExtConfigLoTjMaxLowBit = 30;  // set: the lower TjMax of the pair
constexpr uint32_t kMsrCacheControl = 0x11E;
constexpr uint32_t kMsrOcMailbox = 0x150;
constexpr uint32_t kMsrPerfStatus = 0x198;
    constexpr BitField kPerfStatusHiVoltage{15, 0};  // MSR bits 47:32, volts x 8192
    constexpr BitField kPerfStatusHiVid{7, 0};       // MSR bits 39:32: default VID
    constexpr BitField kPerfStatusLoVid{7, 0};       // current VID
    constexpr unsigned kPerfStatusLoExtremeBit = 31;
    constexpr float kPerfStatusVoltsPerUnit = 1.0f / 8192.0f;
constexpr uint32_t kMsrPerfControl = 0x199;
constexpr uint32_t kMsrClockModulation = 0x19A;
constexpr uint32_t kMsrThermInterrupt = 0x19B;
constexpr uint32_t kMsrThermStatus = 0x19C;
    constexpr unsigned kThermStatusLoActiveBit = 0;  // thermal status: at or above the limit
    constexpr BitField kThermStatusLoReadout{22, 16};  // degrees below TjMax
    constexpr unsigned kThermStatusLoValidBit = 31;
constexpr uint32_t kMsrMiscEnable = 0x1A0;
    constexpr unsigned kMiscEnableLoFeatureBit = 25;  // reported among the basic feature flags
    constexpr unsigned kMiscEnableHiTurboDisableBit = 6;  // MSR bit 38
constexpr uint32_t kMsrTemperatureTarget = 0x1A2;
    constexpr BitField kTemperatureTargetLoThrottleOffset{15, 8};
    constexpr BitField kTemperatureTargetLoTjMax{23, 16};
constexpr uint32_t kMsrTurboPowerLimit = 0x1AC;
    constexpr BitField kTurboPowerLimitLoTdp{14, 0};  // watts x 8
    constexpr BitField kTurboPowerLimitLoTdc{30, 16};  // amperes x 8
    constexpr unsigned kTurboPowerLimitFractionBits = 3;
constexpr uint32_t kMsrTurboRatioLimit = 0x1AD;
constexpr uint32_t kMsrTurboRatioLimit1 = 0x1AE;
constexpr uint32_t kMsrTurboRatioLimit2 = 0x1AF;
constexpr uint32_t kMsrPackageThermStatus = 0x1B1;
constexpr uint32_t kMsrPackageThermInterrupt = 0x1B2;
constexpr uint32_t kMsrFixedCounter1 = 0x30A;
constexpr uint32_t kMsrFixedCounter2 = 0x30B;
constexpr uint32_t kMsrPerfCapabilities = 0x345;
constexpr uint32_t kMsrFixedCounterControl = 0x38D;
constexpr uint32_t kMsrGlobalStatus = 0x38E;
constexpr uint32_t kMsrGlobalControl = 0x38F;
constexpr uint32_t kMsrRaplPowerUnit = 0x606;
    constexpr BitField kRaplPowerUnitLoPower{3, 0};  // power unit = 1 / 2^field watts
constexpr uint32_t kMsrPackagePowerLimit = 0x610;
constexpr uint32_t kMsrPackageEnergy = 0x611;
constexpr uint32_t kMsrPackagePowerInfo = 0x614;
    constexpr BitField kPackagePowerInfoLoTdp{14, 0};  // thermal spec power in power units
constexpr uint32_t kMsrDramEnergy = 0x619;
constexpr uint32_t kMsrPp0Energy = 0x639;
constexpr uint32_t kMsrPp1Energy = 0x641;
constexpr uint32_t kMsrTurboActivationRatio = 0x64C;
constexpr uint32_t kMsrPerfLimitReasonsAlt = 0x64F;
constexpr uint32_t kMsrPerfLimitReasons = 0x690;

// CPUID leaves and fields.
constexpr uint32_t kLeafVendor = 0x0;
    constexpr uint32_t kLimitedCpuidMaxLeaf = 3;  // a limited CPUID reports at most this leaf
constexpr uint32_t kLeafFeatures = 0x1;
    constexpr uint32_t kSignatureMask = ~0x0000F000u;    // drops type and reserved bits 15:12
    constexpr uint32_t kFamilyModelMask = ~0x0000F00Fu;  // drops them and the stepping
    constexpr BitField kSignatureModel{7, 4};
    constexpr BitField kSignatureExtendedModel{19, 16};
    constexpr BitField kFeaturesEbxBrandIndex{7, 0};
    constexpr unsigned kFeaturesEcxEistBit = 7;
    constexpr unsigned kFeaturesEdxHttBit = 28;
constexpr uint32_t kLeafExtendedTopology = 0xB;
    constexpr BitField kTopologyEbxLogicalAboveOne{15, 1};  // more than one processor at the level

constexpr uint32_t kLeafPowerManagement = 0x6;
    constexpr unsigned kPowerEaxDtsBit = 0;              // digital thermal sensor
    constexpr unsigned kPowerEaxTurboBit = 1;
    constexpr unsigned kPowerEaxPackageThermalBit = 6;   // package thermal management
constexpr uint32_t kLeafTscCrystal = 0x15;
constexpr uint32_t kLeafFrequency = 0x16;
constexpr uint32_t kLeafExtendedMax = 0x80000000;
constexpr uint32_t kLeafExtendedFeatures = 0x80000001;
constexpr uint32_t kLeafBrandFirst = 0x80000002;
constexpr uint32_t kLeafBrandLast = 0x80000004;
constexpr uint32_t kLeafInvariantTsc = 0x80000007;
    constexpr unsigned kInvariantTscEdxBit = 8;
constexpr uint32_t kLeafAddressSizes = 0x80000008;
    constexpr BitField kAddressSizesEaxPhysical{7, 0};

// The uncore device's configuration register with the uncore ratio.
constexpr uint32_t kUncoreRatioConfigOffset = 0x50;
    constexpr BitField kUncoreRatio{6, 0};

constexpr uint32_t kPciVendorIntel = 0x8086;
constexpr uint32_t kPciDeviceQpiNonCoreA = 0x2C11;
constexpr uint32_t kPciDeviceQpiNonCoreB = 0x2D11;
constexpr uint32_t kUncoreSecondDeviceClass = 3;

}  // namespace ardentis::intel
