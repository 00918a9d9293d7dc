// Machine descriptions of any shape, and the driver core's discovery on whatever machine
// they describe: raw ACPI tables, BIOS memory and MP tables come from the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/Misc.h"
#include "driver/cpu-vendor.h"
#include "driver/legacy-mp.h"
#include "sim/sim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!sim::LoadMachineText(text)) return 0;
    ResetCpuVendorState();
    ResetMiscState();
    sim::UseManualClock(100);

    initCpuVendor();
    IsX2ApicEnabled();
    GetPMTimerPort();
    TimerValue reading{};
    ReadPmTimerValue(&reading);
    ReadHpetTimerValue(&reading);

    std::vector<u32> config(1024);
    ReadPhysicalPCIDeviceRegisters(0, 0, 0, config.data());
    u32 value = 0;
    ReadPhysicalPCI(0, 0x1F, 3, 0x20, &value);

    u32 length = 0;
    if (ReadImpsEntries(nullptr, 0, &length) == 0xC0000023u) {
        std::vector<uint8_t> table(length);
        ReadImpsEntries(table.data(), length, &length);
    }

    ReleaseResources();
    sim::ClearLog();
    return 0;
}
