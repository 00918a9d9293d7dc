/*
 * Turns VIA/Centaur register fields into temperatures, voltages and C7 platform flags. Each
 * function takes one register value (or the ACPI record) and keeps no state, so the pass and state
 * code can call them in any order.
 */
#include "engine/via_thermal.h"

#include "engine/via_registers.h"

namespace ardentis::via {

namespace {

constexpr uint32_t kNanoVidMask = 0x7F;
constexpr uint32_t kNanoVidOffset = 7;
constexpr float kNanoVoltsPerStep = 0.0125f;

constexpr uint32_t kC7VidMask = 0x3F;
constexpr float kC7BaseVolts = 0.7f;
constexpr float kC7VoltsPerStep = 0.016f;

constexpr uint32_t kDefaultVidMask = 0xFF;
constexpr uint32_t kDefaultMillivoltsPerStep = 16;
constexpr uint32_t kDefaultBaseMillivolts = 700;

}  // namespace

uint32_t CelsiusFromC7PowerState(uint32_t eax) {
    const uint32_t celsius = kC7PowerStateEaxCelsius.Of(eax);
    // Example: eax 0x3280 gives 0x32 = 50 degrees, and bit 7 being set makes it 51.
    return BitSet(eax, kC7PowerStateEaxRoundUpBit) ? celsius + 1 : celsius;
}

uint32_t CelsiusFromTemperatureRegister(uint32_t eax) { return eax & kTemperatureLoMask; }

// The low 16 bits count as signed, so 0xFFF6 reads as −10 degrees.
int AcpiCelsius(const AcpiTemperature& acpi) { return static_cast<int16_t>(acpi.value1); }

int AcpiLimitCelsius(const AcpiTemperature& acpi) { return static_cast<int16_t>(acpi.value2); }

float NanoVoltsFromVid(uint32_t vid) {
    // Masking to bits 6:0 ignores bit 7. Example: VID 0x47 = 71 gives (71 − 7) × 12.5 mV = 0.8 V.
    const uint32_t code = vid & kNanoVidMask;
    if (code <= kNanoVidOffset) {
        return 0.0f;
    }
    return static_cast<float>(code - kNanoVidOffset) * kNanoVoltsPerStep;
}

float C7VoltsFromVid(uint32_t vid) {
    // Example: VID 0x10 gives 0.7 + 16 × 0.016 = 0.956 V; bits above 5 are ignored.
    return kC7BaseVolts + kC7VoltsPerStep * static_cast<float>(vid & kC7VidMask);
}

float DefaultVoltsFromPerfStatusHi(uint32_t edx) {
    const uint32_t millivolts = (edx & kDefaultVidMask) * kDefaultMillivoltsPerStep + kDefaultBaseMillivolts;
    return static_cast<float>(millivolts) / 1000.0f;
}

uint8_t PlatformFlagsModel10(uint32_t msr1153Eax) {
    // Example: A = 1 and B = 0 give flags 1, while equal fields give 0.
    return static_cast<uint8_t>(kPlatformModel10LoA.Of(msr1153Eax) ^ kPlatformModel10LoB.Of(msr1153Eax));
}

uint8_t PlatformFlagsModel13(uint32_t msr1154Eax) {
    return static_cast<uint8_t>(kPlatformModel13LoA.Of(msr1154Eax) ^ kPlatformModel13LoB.Of(msr1154Eax));
}

}  // namespace ardentis::via
