/*
 * Answers every identification query with zero or an empty string, except the name. The name is
 * rebuilt from the brand text on each call and stored in a member so a reference can be returned.
 */
#include "model/generic_cpu_hardware_provider.h"

#include "engine/intel_brand_text.h"

const std::string& GenericCpuHardwareProvider::GetName() {
    name = ardentis::intel::CollapseBlanks(GetCpuIdentification().brand);
    return name;
}

int64_t GenericCpuHardwareProvider::GetCoreVoltage() { return 0; }

int64_t GenericCpuHardwareProvider::GetCoreRatio() { return 0; }

int64_t GenericCpuHardwareProvider::GetBaseRatio() { return 0; }

std::string GenericCpuHardwareProvider::GetCodename() { return {}; }

std::string GenericCpuHardwareProvider::GetRevision() { return {}; }

std::string GenericCpuHardwareProvider::GetPlatform() { return {}; }

int64_t GenericCpuHardwareProvider::GetLithography() { return 0; }

int64_t GenericCpuHardwareProvider::GetTdp() { return 0; }
