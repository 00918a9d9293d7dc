/*
 * Answers the CpuHardwareProvider questions for one logical processor by asking the shared engine
 * with this processor's thread index. Initialize starts the engine, registers the MSRs from the
 * engine's list for this processor, and settles the name. The getters turn the engine's
 * floating-point answers into integers in thousandths or millionths. GetName returns an empty
 * string until Initialize has run successfully.
 */
#include "model/legacy_cpu_hardware_provider.h"

#include "engine/ardentis.h"
#include "engine/intel_brand_text.h"

#include <map>

namespace {

// Volts to microvolts: 1.25 V becomes 1250000. The cast truncates any fraction of a microvolt.
constexpr double kMicrovoltsPerVolt = 1000000.0;
// Multipliers and watts are kept in thousandths: a multiplier of 39.0 becomes 39000.
constexpr double kThousandths = 1000.0;

std::string TextOf(const char* text) {
    // Null engine text becomes an empty string, which AddProperties treats as "no value".
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

LegacyCpuHardwareProvider::LegacyCpuHardwareProvider(const CpuIdentification& cpuId, int cpu, CArdentis* engine,
                                                     IKernelMode* kernel)
    : CpuHardwareProvider(cpuId, kernel), cpu(cpu), engine(engine) {}

bool LegacyCpuHardwareProvider::Initialize() {
    if (engine->Initialize() != kEngineOk) {
        return false;
    }
    CpuHardwareProvider::Initialize();
    std::map<uint32_t, bool> msrs;
    if (const auto list = engine->GetMsrList(cpu)) {
        for (list->MoveFirst(); list->IsValid(); list->MoveNext()) {
            const GPRegInfo& slot = list->Current()->regs;
            // An MSR is refreshed unless its slot's ebx holds kSlotMarked. When the same ecx
            // appears twice, the later slot's answer replaces the earlier one in the map.
            msrs[slot.ecx] = slot.ebx != kSlotMarked;
        }
    }
    RegisterMsrs(msrs);
    const EngineText processorName = engine->GetProcessorName(cpu);
    name = TextOf(processorName.get());
    // Every package is named: what the brand string says when the engine's tables do not.
    if (name.empty()) {
        name = ardentis::intel::CleanBrandString(cpuId.brand, nullptr);
    }
    return true;
}

int64_t LegacyCpuHardwareProvider::GetCoreVoltage() {
    return static_cast<int64_t>(engine->GetVoltage(cpu) * kMicrovoltsPerVolt);
}

int64_t LegacyCpuHardwareProvider::GetCoreRatio() {
    return static_cast<int64_t>(engine->GetClockInfo(cpu).multiplier * kThousandths);
}

int64_t LegacyCpuHardwareProvider::GetBaseRatio() {
    return static_cast<int64_t>(engine->GetClockInfo(cpu).defaultMultiplier * kThousandths);
}

const std::string& LegacyCpuHardwareProvider::GetName() {
    return name;
}

std::string LegacyCpuHardwareProvider::GetCodename() {
    // The engine gives no codename, so the legacy package never adds a codename property.
    return {};
}

std::string LegacyCpuHardwareProvider::GetRevision() {
    return TextOf(engine->GetRevisionName(cpu));
}

std::string LegacyCpuHardwareProvider::GetPlatform() {
    return TextOf(engine->GetSocketName(cpu));
}

int64_t LegacyCpuHardwareProvider::GetLithography() {
    // The engine's value is widened to 64 bits before multiplying; 22 becomes 22000, the
    // thousandths that the process-node property expects.
    return int64_t{engine->GetLithography(cpu)} * 1000;
}

int64_t LegacyCpuHardwareProvider::GetTdp() {
    return static_cast<int64_t>(engine->GetTdp(cpu) * kThousandths);
}
