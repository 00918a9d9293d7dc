/*
 * Adapts a CCD, or one package sensor, to a display line. Whether the CCD line shows a load or
 * nests per-core lines is decided once, at construction. The choice depends on the sensor type of
 * the first thread of the first core of the CCD's first complex, so a sensor changed later does
 * not alter it.
 */
#include "app/amd_zen_temp_load_provider.h"

#include "amd/amd_blocks.h"
#include "amd/amd_zen_pm_sensors.h"
#include "app/display_text.h"

namespace {

// The first thread of a block's first child, or null.
template <typename T>
T* FirstChild(Block<T>& block) {
    // Returns null for an empty block, so the chain in ReadsPmTemperature stops at the first
    // missing level.
    return block.children.empty() ? nullptr : block.children.begin()->second.get();
}

bool ReadsPmTemperature(AmdCcd* ccd) {
    AmdCcx* complex = ccd != nullptr ? FirstChild(*ccd) : nullptr;
    AmdZenCore* core = complex != nullptr ? FirstChild(*complex) : nullptr;
    Thread* thread = core != nullptr ? FirstChild(*core) : nullptr;
    return thread != nullptr && dynamic_cast<AmdZenPmTempSensor*>(thread->temperatureSensor.get()) != nullptr;
}

}  // namespace

AmdZenTempLoadProvider::AmdZenTempLoadProvider(AmdCcd* ccd) : ccd(ccd), perCoreReadings(ReadsPmTemperature(ccd)) {}

AmdZenTempLoadProvider::AmdZenTempLoadProvider(SensorTemperature* sensor) : sensor(sensor) {}

SensorTemperature* AmdZenTempLoadProvider::GetTemperatureSensor() {
    if (sensor != nullptr) {
        return sensor;
    }
    return ccd != nullptr ? ccd->temperatureSensor.get() : nullptr;
}

// With per-core readings the CCD shows no load, which also turns off its thread loads and its load
// source.
bool AmdZenTempLoadProvider::HasLoad() { return ccd != nullptr && !perCoreReadings; }

IUtilization* AmdZenTempLoadProvider::GetLoadSource() { return HasLoad() ? ccd : nullptr; }

std::string AmdZenTempLoadProvider::GetThreadLoadsText() {
    if (!HasThreadLoads()) {
        return {};
    }
    std::string text;
    for (const auto& [key, complex] : ccd->children) {
        AmdZenCore* first = FirstChild(*complex);
        Thread* thread = first != nullptr ? FirstChild(*first) : nullptr;
        if (!text.empty()) {
            text += '\n';
        }
        // Uses the first thread's complex number, and falls back to the container key when the
        // complex has no thread.
        text += "CCX #" + std::to_string(thread != nullptr ? thread->info.location.complex : key) + ": [ ";
        bool firstCore = true;
        for (const auto& [coreKey, core] : complex->children) {
            text += (firstCore ? "" : ", ") + display_text::Load(core->GetUtilization(), 0);
            firstCore = false;
        }
        text += " ]";
    }
    return text;
}
