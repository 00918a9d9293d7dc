/*
 * Takes Tctl from the node's cached thermal block by scaling the reported-temperature field by
 * 125, and takes the critical and warning flags from the cached dword at 0xE4.
 */
#include "amd/amd_carrizo_temp_sensor.h"

#include "amd/amd_carrizo_apu_node.h"
#include "amd/amd_legacy_registers.h"

namespace {

constexpr int kKind = 3;
constexpr uint32_t kAllOnes = 0xFFFFFFFF;
constexpr int64_t kEighthDegree = 125;

}  // namespace

AmdCarrizoTempSensor::AmdCarrizoTempSensor(std::shared_ptr<AmdCpuNode> node)
    : AmdSmuTempSensor(kKind, "Tctl Temperature", std::move(node)) {}

bool AmdCarrizoTempSensor::Read(IKernelMode*) {
    uint32_t current = 0;
    if (!node || !node->ReadCachedSmn(AmdCarrizoApuNode::kThermalBlock, AmdCarrizoApuNode::kCurrentTemperature,
                                      current)) {
        return false;
    }
    // An all-ones dword counts as a failed read and leaves the old value. Otherwise a field of 400
    // gives 400 * 125 = 50000.
    const bool read = current != kAllOnes;
    if (read) {
        value = static_cast<int64_t>(amd::Bits(current, amd::kReportedTempHigh, amd::kReportedTempLow)) *
                kEighthDegree;
    }
    // The flags change only when the status dword is present and not all ones, and they never
    // affect the return value.
    uint32_t status = 0;
    if (node->ReadCachedSmn(AmdCarrizoApuNode::kThermalBlock, AmdCarrizoApuNode::kThermalRegisterE4, status) &&
        status != kAllOnes) {
        critical = amd::Bit(status, amd::kThermtripCritical);
        warning = amd::Bit(status, amd::kThermtripWarning);
    }
    return read;
}
