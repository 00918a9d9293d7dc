/*
 * Reads one K8 core's temperature from the thermtrip status register in function 3 of the node's
 * PCI configuration space. Each Read selects the core, writes the register back, reads it again,
 * and switches to the second sensor when the first reads zero. The raw count becomes thousandths
 * of a degree Celsius. The warning and critical flags are cached for HasWarning and IsCritical,
 * which therefore reflect the last successful Read.
 */
#include "amd/amd_k8_temp_sensor.h"

#include "amd/amd_legacy_registers.h"
#include "model/format_string.h"

namespace {

constexpr int kKind = 1;
// A read that returns all ones is rejected.
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr uint32_t kNotReady = 0xFF;              // temperature byte of a sensor not ready
constexpr uint8_t kLastWholeDegreeModel = 0x40;   // before revision F: no quarter degrees
constexpr uint8_t kLastSwappedWarningModel = 0x20;
// Clears the two quarter-degree bits of the raw count, e.g. 0x1A3 becomes 0x1A0.
constexpr uint64_t kWholeDegreeMask = 0x3FC;
constexpr int64_t kQuarterDegree = 250;
constexpr int64_t kTemperatureOffset = 49000;     // the register counts from -49 degrees
constexpr unsigned kWarningHigh = 4;              // the warning bit of the other core
constexpr unsigned kWarningLow = 3;

// Single-bit mask, e.g. Select(2) = 4.
constexpr uint32_t Select(unsigned bit) { return uint32_t{1} << bit; }

// A negative selector gives the unnumbered name of a single-core part's only sensor.
std::string NameOf(int8_t coreSelector) {
    std::string name;
    if (coreSelector < 0) return "Core Temperature";
    return FormatString(name, "Core #%d Temperature", coreSelector);
}

}  // namespace

AmdK8TempSensor::AmdK8TempSensor(const PciConfigRequest& function3, const CpuIdentification* cpuId,
                                 int8_t coreSelector)
    : SensorTemperature(NameOf(coreSelector), kKind), address(function3), cpuId(cpuId), coreSelector(coreSelector) {
    // Only the offset changes; bus, device and function stay those of the node's function 3.
    address.offset = amd::kF3ThermtripStatus;
}

bool AmdK8TempSensor::Read(IKernelMode* kernel) {
    // Each early return leaves value, warning and critical as they were.
    if (kernel == nullptr) return false;
    PciConfigRequest request = address;
    if (!kernel->ReadPciConfig(&request)) return false;

    // Select the core (bit 2 set: core 0) and sensor 0; bit 31 is always written as 0.
    const uint32_t keep = ~(Select(amd::kThermtripK8CoreSelect) | Select(amd::kThermtripK8SensorSelect) |
                            Select(amd::kThermtripK8WriteZero));
    request.value &= keep;
    // Selectors 1 and -1 leave the core-select bit clear.
    if (coreSelector == 0) request.value |= Select(amd::kThermtripK8CoreSelect);
    if (!kernel->WritePciConfig(&request)) return false;
    if (!kernel->ReadPciConfig(&request) || request.value == kAllOnes) return false;

    // A sensor that reads nothing: try the other one.
    if (amd::Bits(request.value, amd::kThermtripK8TempHigh, amd::kThermtripK8WholeDegreesLow) == 0) {
        // The result of this write is not checked, and a failed re-read is turned into all ones.
        request.value = (request.value | Select(amd::kThermtripK8SensorSelect)) & ~Select(amd::kThermtripK8WriteZero);
        kernel->WritePciConfig(&request);
        if (!kernel->ReadPciConfig(&request)) request.value = kAllOnes;
    }
    const uint32_t status = request.value;
    // A not-ready byte leaves the last value in place.
    if (amd::Bits(status, amd::kThermtripK8TempHigh, amd::kThermtripK8WholeDegreesLow) == kNotReady) return false;

    const uint8_t model = cpuId != nullptr ? cpuId->model : 0;
    uint64_t raw = amd::Bits(status, amd::kThermtripK8TempHigh, amd::kThermtripK8TempLow);
    if (model <= kLastWholeDegreeModel) raw &= kWholeDegreeMask;
    // Example: raw 0x1A0 = 416 gives 104000; minus 49000 that is 55000, or 55 degrees.
    value = static_cast<int64_t>(raw) * kQuarterDegree;
    // A raw count of 0 stays 0 instead of becoming -49000.
    if (value > 0) value -= kTemperatureOffset;

    // Which flag bit belongs to which core changed with the dual-core revisions.
    const bool otherBit = (model <= kLastSwappedWarningModel && coreSelector == 1) ||
                          (model > kLastSwappedWarningModel && coreSelector == 0);
    warning = amd::Bit(status, otherBit ? kWarningHigh : kWarningLow);
    // Critical needs both the warning and the core-select bit set in the value read back.
    critical = warning && amd::Bit(status, amd::kThermtripK8CoreSelect);
    return true;
}

// Always false.
bool AmdK8TempSensor::IsThrottling() { return false; }

bool AmdK8TempSensor::IsCritical() { return critical; }

bool AmdK8TempSensor::HasWarning() { return warning; }
