// Registers of AMD processors from the K5 to family 16h that the register providers, the
// temperature sensors and the AMD properties read: model-specific registers and the
// northbridge functions 3, 4 and 5 at device 0x18 + node (AMD BKDGs for families 0Fh, 10h,
// 11h, 12h, 14h, 15h and 16h; K6 and K7 data sheets). Fields are written below their register.
#pragma once

#include <cstdint>

namespace amd {

// Bits high..low of value, shifted down.
constexpr uint64_t Bits(uint64_t value, unsigned high, unsigned low) {
    const unsigned width = high - low + 1;
    const uint64_t mask = width >= 64 ? ~uint64_t{0} : ((uint64_t{1} << width) - 1);
    return (value >> low) & mask;
}

constexpr bool Bit(uint64_t value, unsigned bit) { return ((value >> bit) & 1) != 0; }

// ---- CPUID ----------------------------------------------------------------------------------
constexpr uint32_t kCpuidFeatures = 0x00000001;       // eax: signature
    constexpr unsigned kSignatureFamilyHigh = 11;         // eax 11..8: base family
    constexpr unsigned kSignatureFamilyLow = 8;
    constexpr unsigned kSignatureExtFamilyHigh = 27;      // eax 27..20: extended family
    constexpr unsigned kSignatureExtFamilyLow = 20;
    constexpr unsigned kSignatureModelBit3 = 7;           // K8: m3 and m2 of the brand rules
    constexpr unsigned kSignatureModelBit2 = 6;
    constexpr unsigned kFeaturesEbxBrandId8High = 7;      // ebx 7..0: 8-bit brand id (K8)
    constexpr unsigned kFeaturesEbxLogicalHigh = 23;      // ebx 23..16: logical processor count
    constexpr unsigned kFeaturesEbxLogicalLow = 16;
    constexpr unsigned kFeaturesEdxHtt = 28;
constexpr uint32_t kCpuidThermalPower = 0x00000006;
    constexpr unsigned kThermalPowerEcxEffFreq = 0;       // ecx 0: MPERF/APERF
constexpr uint32_t kCpuidExtendedFeatures = 0x80000001;
    constexpr unsigned kExtFeaturesEaxPkgHigh = 5;        // eax 5..4: K8 package type
    constexpr unsigned kExtFeaturesEaxPkgLow = 4;
    constexpr unsigned kExtFeaturesEbxBrandIdHigh = 15;   // ebx 15..0: 16-bit brand id
    constexpr unsigned kExtFeaturesEbxPkgTypeHigh = 31;   // ebx 31..28: package type
    constexpr unsigned kExtFeaturesEbxPkgTypeLow = 28;
constexpr uint32_t kCpuidL2Cache = 0x80000006;
    constexpr unsigned kL2CacheEcxSizeHigh = 31;          // ecx 31..16: level 2 size in KB
    constexpr unsigned kL2CacheEcxSizeLow = 16;
    constexpr unsigned kL3CacheEdxSizeHigh = 31;          // edx 31..18: level 3 size in 512 KB
    constexpr unsigned kL3CacheEdxSizeLow = 18;
constexpr uint32_t kCpuidPowerManagement = 0x80000007;
    constexpr unsigned kPowerEdxFid = 1;                  // frequency ID control
    constexpr unsigned kPowerEdxVid = 2;                  // voltage ID control
    constexpr unsigned kPowerEdxInvariantTsc = 8;
    constexpr unsigned kPowerEdxCpb = 9;                  // core performance boost
    constexpr unsigned kPowerEdxEffFreqRo = 10;           // read-only MPERF/APERF copies
constexpr uint32_t kCpuidAddressSizes = 0x80000008;
    constexpr unsigned kAddressSizesEcxCoresHigh = 7;     // ecx 7..0: cores less one

// ---- MSRs -----------------------------------------------------------------------------------
constexpr uint32_t kMsrMperf = 0x000000E7;
constexpr uint32_t kMsrAperf = 0x000000E8;
constexpr uint32_t kMsrMperfReadOnly = 0xC00000E7;
constexpr uint32_t kMsrAperfReadOnly = 0xC00000E8;

// K6-2+ / K6-III+: processor state observability.
constexpr uint32_t kMsrK6Psor = 0xC0000087;
    constexpr unsigned kPsorMultiplierHigh = 2;           // 2..0: multiplier code
    constexpr unsigned kPsorMaxMultiplierHigh = 23;       // 23..21: highest multiplier code
    constexpr unsigned kPsorMaxMultiplierLow = 21;

// K7 models 1 and 2 report the start-up FID here, later ones in HWCR.
constexpr uint32_t kMsrK7EarlyClockControl = 0xC0010011;
constexpr uint32_t kMsrHwcr = 0xC0010015;
    constexpr unsigned kHwcrK7StartFidHigh = 27;          // 27..24: start FID, bits 3..0
    constexpr unsigned kHwcrK7StartFidLow = 24;
    constexpr unsigned kHwcrK7StartFidBit4 = 19;          // start FID, bit 4
    constexpr unsigned kHwcrK8StartFidHigh = 29;          // 29..24: K8 start FID
    constexpr unsigned kHwcrK8StartFidLow = 24;
    constexpr unsigned kHwcrTscFreqSel = 24;              // family 10h on: TSC at P0 clock

// K7 and K8: current and start-up frequency and voltage codes.
constexpr uint32_t kMsrFidVidStatus = 0xC0010042;
    constexpr unsigned kFidVidK7CurrentFidHigh = 4;       // 4..0
    constexpr unsigned kFidVidK7CurrentVidHigh = 36;      // 36..32
    constexpr unsigned kFidVidK7CurrentVidLow = 32;
    constexpr unsigned kFidVidK8CurrentFidHigh = 5;       // 5..0
    constexpr unsigned kFidVidK8StartFidHigh = 13;        // 13..8
    constexpr unsigned kFidVidK8StartFidLow = 8;
    constexpr unsigned kFidVidK8CurrentVidHigh = 37;      // 37..32
    constexpr unsigned kFidVidK8CurrentVidLow = 32;

// Family 10h to 16h P-states.
constexpr uint32_t kMsrPstateCurrentLimit = 0xC0010061;
constexpr uint32_t kMsrPstateControl = 0xC0010062;
constexpr uint32_t kMsrPstateStatus = 0xC0010063;
constexpr uint32_t kMsrPstate0 = 0xC0010064;                // P0 .. P7 follow
    constexpr unsigned kPstateFidHigh = 5;                // 5..0: core frequency id
    constexpr unsigned kPstateDidHigh = 8;                // 8..6: core divisor id (2^did)
    constexpr unsigned kPstateDidLow = 6;
    constexpr unsigned kPstateVidHigh = 15;               // 15..9: core voltage id
    constexpr unsigned kPstateVidLow = 9;
    constexpr unsigned kPstateVidBit7 = 20;               // family 15h: voltage id bit 7
    constexpr unsigned kPstateIddValueHigh = 39;          // 39..32: current, in 10^-IddDiv A
    constexpr unsigned kPstateIddValueLow = 32;
    constexpr unsigned kPstateIddDivHigh = 41;            // 41..40
    constexpr unsigned kPstateIddDivLow = 40;
    // Family 12h: fid 8..4 and a divisor code 3..0.
    constexpr unsigned kPstateK12FidHigh = 8;
    constexpr unsigned kPstateK12FidLow = 4;
    constexpr unsigned kPstateK12DidHigh = 3;
    // Family 14h: divisor integer part 8..4 and quarters 1..0.
    constexpr unsigned kPstateK14DivisorHigh = 8;
    constexpr unsigned kPstateK14DivisorLow = 4;
    constexpr unsigned kPstateK14QuartersHigh = 1;
constexpr uint32_t kMsrPstate4 = 0xC0010068;
constexpr uint32_t kMsrPstate7 = 0xC001006B;
constexpr uint32_t kMsrCofVidControl = 0xC0010070;
constexpr uint32_t kMsrCofVidStatus = 0xC0010071;           // current fid/did/vid, P-state layout

// ---- Northbridge PCI functions (bus 0, device 0x18 + node) ----------------------------------
constexpr uint32_t kNorthbridgeDevice = 0x18;

// Function 3, miscellaneous control.
constexpr uint16_t kF3HtcRegister = 0x64;                   // F3x64
    constexpr unsigned kHtcTempLimitHigh = 22;            // 22..16: limit, 0.5 degrees above 52
    constexpr unsigned kHtcTempLimitLow = 16;
constexpr uint16_t kF3ReportedTemperature = 0xA4;           // F3xA4
    constexpr unsigned kReportedTempHigh = 31;            // 31..21: 0.125 degree steps
    constexpr unsigned kReportedTempLow = 21;
constexpr uint16_t kF3ClockPowerControl0 = 0xD4;            // F3xD4
    constexpr unsigned kMainPllFidHigh = 5;               // 5..0: main PLL, (fid + 16) x 100 MHz
constexpr uint16_t kF3ClockPowerControl1 = 0xD8;            // F3xD8
    constexpr unsigned kClockPower1VidHigh = 14;          // 14..8: voltage code the power rating uses
    constexpr unsigned kClockPower1VidLow = 8;
constexpr uint16_t kF3ThermtripStatus = 0xE4;               // F3xE4
    constexpr unsigned kThermtripK8CoreSelect = 2;
    constexpr unsigned kThermtripK8SensorSelect = 6;
    constexpr unsigned kThermtripK8TempHigh = 23;         // 23..14: 0.25 degree steps
    constexpr unsigned kThermtripK8TempLow = 14;
    constexpr unsigned kThermtripK8WholeDegreesLow = 16;  // 23..16: whole degrees
    constexpr unsigned kThermtripK8WriteZero = 31;
    constexpr unsigned kThermtripCritical = 1;            // family 10h on
    constexpr unsigned kThermtripWarning = 3;
constexpr uint16_t kF3NorthbridgeCapabilities = 0xE8;       // F3xE8
    constexpr unsigned kNbCapCmpCapHigh = 13;             // 13..12: cores - 1, bits 1..0
    constexpr unsigned kNbCapCmpCapLow = 12;
    constexpr unsigned kNbCapCmpCapBit2 = 15;             // cores - 1, bit 2
    constexpr unsigned kNbCapMultiNode = 29;              // two nodes in the package

// Function 4, link control and power.
constexpr uint16_t kF4BoostControl = 0x15C;                 // F4x15C
    constexpr unsigned kBoostStatesHigh = 4;              // 4..2: boosted P-states
    constexpr unsigned kBoostStatesLow = 2;
constexpr uint16_t kF4ApmTdpControl = 0x16C;                // F4x16C
constexpr uint16_t kF4TdpLimit3 = 0x1B8;                    // F4x1B8
    constexpr unsigned kProcessorTdpHigh = 15;            // 15..0: package power rating

// Function 5, northbridge control.
constexpr uint16_t kF5TdpLimit = 0xE8;                      // F5xE8
    constexpr unsigned kTdpToWattsIntegerHigh = 9;        // 9..0: high ten bits of the fraction
    constexpr unsigned kTdpToWattsFractionHigh = 15;      // 15..10: its low six bits
    constexpr unsigned kTdpToWattsFractionLow = 10;

}  // namespace amd
