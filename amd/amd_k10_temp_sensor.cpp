/*
 * Reads a node's reported temperature and its thermtrip flags from function 3 PCI configuration
 * registers through the kernel interface. The sensor is named after its node, so node 0 gives
 * "Tctl #0 Temperature".
 */
#include "amd/amd_k10_temp_sensor.h"

#include "amd/amd_legacy_registers.h"
#include "model/format_string.h"

namespace {

constexpr int kKind = 3;
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr int64_t kEighthDegree = 125;

std::string NameOf(int node) {
    std::string name;
    return FormatString(name, "Tctl #%d Temperature", node);
}

}  // namespace

AmdK10TempSensor::AmdK10TempSensor(int node, const PciConfigRequest& function3)
    : SensorTemperature(NameOf(node), kKind), address(function3) {}

bool AmdK10TempSensor::Read(IKernelMode* kernel) {
    if (kernel == nullptr) return false;
    PciConfigRequest request = address;
    request.offset = amd::kF3ReportedTemperature;
    // A reading of all ones counts as failed, and the previous value is kept. Otherwise the field
    // is multiplied by 125, so 560 gives 70000.
    const bool read = kernel->ReadPciConfig(&request) && request.value != kAllOnes;
    if (read) {
        value = static_cast<int64_t>(amd::Bits(request.value, amd::kReportedTempHigh, amd::kReportedTempLow)) *
                kEighthDegree;
    }
    request = address;
    request.offset = amd::kF3ThermtripStatus;
    // The flags are read independently of the temperature, and a failed read keeps the previous
    // flags. The return value reflects only the temperature read.
    if (kernel->ReadPciConfig(&request) && request.value != kAllOnes) {
        critical = amd::Bit(request.value, amd::kThermtripCritical);
        warning = amd::Bit(request.value, amd::kThermtripWarning);
    }
    return read;
}

// This sensor always reports that it is not throttling.
bool AmdK10TempSensor::IsThrottling() { return false; }

bool AmdK10TempSensor::IsCritical() { return critical; }

bool AmdK10TempSensor::HasWarning() { return warning; }
