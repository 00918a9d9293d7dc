/*
 * Decodes raw thermal, voltage and power register values into degrees, volts, watts and amperes,
 * each function reading one field through the shared bit-field constants.
 */
#include "engine/intel_thermal.h"

#include "engine/intel_msr.h"

namespace ardentis::intel {

uint32_t ReadoutBelowTjMax(const GPRegInfo& thermStatus) { return kThermStatusLoReadout.Of(thermStatus.eax); }

bool ThermReadingValid(const GPRegInfo& thermStatus) { return BitSet(thermStatus.eax, kThermStatusLoValidBit); }

bool ThermStatusActive(const GPRegInfo& thermStatus) { return BitSet(thermStatus.eax, kThermStatusLoActiveBit); }

// The readout counts down from TjMax: TjMax 100, readout 35 and offset 0 give 65.0.
float CelsiusFromReadout(int tjMax, uint32_t readout, int offset) {
    return static_cast<float>(tjMax - static_cast<int>(readout) + offset);
}

int TjMaxCelsiusFromTarget(const GPRegInfo& temperatureTarget) {
    return static_cast<int>(kTemperatureTargetLoTjMax.Of(temperatureTarget.eax));
}

uint32_t ThrottleOffsetFromTarget(const GPRegInfo& temperatureTarget) {
    return kTemperatureTargetLoThrottleOffset.Of(temperatureTarget.eax);
}

// The low 16 bits are read as signed, so 0xFFF6 gives -10.
int AcpiCelsius(const AcpiTemperature& acpi) { return static_cast<int16_t>(acpi.value1); }

int AcpiLimitCelsius(const AcpiTemperature& acpi) { return static_cast<int16_t>(acpi.value2); }

float VoltsFromPerfStatus(const GPRegInfo& perfStatus) {
    return static_cast<float>(kPerfStatusHiVoltage.Of(perfStatus.edx)) * kPerfStatusVoltsPerUnit;
}

float VoltsFromVid(uint32_t vid, VidEncoding encoding) {
    switch (encoding) {
        case VidEncoding::CoreMobile:
            return 0.7125f + 0.0125f * static_cast<float>(vid & 0x7F);
        case VidEncoding::CoreDesktop:
            // The 6-bit code is inverted, so VID 0x3F gives 1.6125 V and VID 0 gives 0.825 V.
            return 1.6125f - 0.0125f * static_cast<float>((~(vid & 0x3F)) & 0x3F);
        case VidEncoding::Legacy:
            break;
    }
    // Legacy, and any other encoding value, uses 0.7 V plus 16 mV per step of the low six bits.
    return 0.7f + 0.016f * static_cast<float>(vid & 0x3F);
}

uint32_t TdpWattsFromPowerInfo(const GPRegInfo& packagePowerInfo, const GPRegInfo& raplPowerUnit) {
    // The TDP field is in units of 1/2^n W, with n taken from the power-unit register: 760 with n
    // 3 gives 95 W, and fractions truncate.
    return kPackagePowerInfoLoTdp.Of(packagePowerInfo.eax) >> kRaplPowerUnitLoPower.Of(raplPowerUnit.eax);
}

uint32_t TdpWattsFromTurboPowerLimit(const GPRegInfo& turboPowerLimit) {
    return kTurboPowerLimitLoTdp.Of(turboPowerLimit.eax) >> kTurboPowerLimitFractionBits;
}

uint32_t TdcAmpsFromTurboPowerLimit(const GPRegInfo& turboPowerLimit) {
    return kTurboPowerLimitLoTdc.Of(turboPowerLimit.eax) >> kTurboPowerLimitFractionBits;
}

}  // namespace ardentis::intel
