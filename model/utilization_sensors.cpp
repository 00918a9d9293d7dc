/*
 * Implements the load sensors. They read no hardware: each copies the load its thread or package
 * already holds, so Read always reports a reading.
 */
#include "model/utilization_sensors.h"

#include "model/format_string.h"
#include "model/sensor_kinds.h"
#include "model/thread.h"

namespace {

std::string ThreadLoadName(const Thread& thread, int corePosition) {
    std::string name;
    // Example: core position 2 with topology thread 1 gives "Core #2 Thread #1 Load".
    return FormatString(name, "Core #%d Thread #%d Load", corePosition, static_cast<int>(thread.info.location.thread));
}

}  // namespace

CpuThreadUtilizationSensor::CpuThreadUtilizationSensor(std::shared_ptr<Thread> thread, int corePosition)
    : SensorUtilization(ThreadLoadName(*thread, corePosition), SensorKind::UtilizationThread),
      thread(std::move(thread)) {}

bool CpuThreadUtilizationSensor::Read(IKernelMode*) {
    // The kernel is unused; the value is whatever load was last stored in the thread.
    value = thread->GetUtilization();
    return true;
}

CpuPackageUtilizationSensor::CpuPackageUtilizationSensor(IUtilization* package)
    : SensorUtilization("Package Load", SensorKind::UtilizationPackage), package(package) {}

bool CpuPackageUtilizationSensor::Read(IKernelMode*) {
    value = package->GetUtilization();
    return true;
}
