/*
 * Adapts an AmdDie, or a lone temperature sensor, to one display line; only the die form has a
 * label, a load and per-core loads.
 */
#include "app/amd_k10_temp_load_provider.h"

#include "amd/amd_blocks.h"
#include "app/display_text.h"

AmdK10TempLoadProvider::AmdK10TempLoadProvider(AmdDie* die, std::string label) : die(die), label(std::move(label)) {}

AmdK10TempLoadProvider::AmdK10TempLoadProvider(SensorTemperature* sensor) : sensor(sensor) {}

SensorTemperature* AmdK10TempLoadProvider::GetTemperatureSensor() {
    // A die line reads the die's sensor on every call, so a sensor set after construction is still
    // seen.
    return die != nullptr ? die->temperatureSensor.get() : sensor;
}

IUtilization* AmdK10TempLoadProvider::GetLoadSource() { return die; }

std::string AmdK10TempLoadProvider::GetThreadLoadsText() {
    if (!HasThreadLoads()) {
        return {};
    }
    std::string text = "[ ";
    bool first = true;
    for (const auto& [key, core] : die->children) {
        (void)key;
        text += (first ? "" : ", ") + display_text::Load(core->GetUtilization(), 0);
        first = false;
    }
    return text + " ]";
}
