/*
 * Temperature sensor base that holds its AMD node and turns a thermal trip status dword into
 * critical and warning flags; it never reports throttling.
 */
#include "amd/amd_smu_temp_sensor.h"

namespace {

constexpr uint32_t kTripCritical = 1u << 1;
constexpr uint32_t kTripWarning = 1u << 3;

}  // namespace

AmdSmuTempSensor::AmdSmuTempSensor(int kind, std::string name, std::shared_ptr<AmdCpuNode> node)
    : SensorTemperature(std::move(name), kind), node(std::move(node)) {}

void AmdSmuTempSensor::TakeTripStatus(uint32_t status) {
    critical = (status & kTripCritical) != 0;
    warning = (status & kTripWarning) != 0;
}
