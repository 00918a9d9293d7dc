/*
 * Routes the driver core's SMN reads and writes to scripted SMUs and tracks its mappings through
 * link-time wrapping: each __wrap_ function runs in place of the core's call, and the matching
 * __real_ one reaches the original. An SMN access goes to the SMU registered in smnSmus for its
 * bus only when it uses device 0, function 0 and the 0xC4/0xC8 register pair; any other access
 * reaches the simulated machine. liveMappings gains each non-null mapping and loses each released
 * one.
 */
#include "tests/smu_driver/scripted_smn.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace smutest {

std::map<uint32_t, FakeSmu*> smnSmus;
std::set<void*> liveMappings;

namespace {

constexpr uint32_t kSmuIndexRegister = 0xC4;
constexpr uint32_t kSmuDataRegister = 0xC8;

// Returns null for any other device, function or register pair, and for a bus with no entry, so
// the caller falls through to the real access.
FakeSmu* ScriptedSmu(uint32_t bus, uint32_t device, uint32_t function, uint32_t index, uint32_t data) {
    if (device != 0 || function != 0 || index != kSmuIndexRegister || data != kSmuDataRegister) return nullptr;
    auto it = smnSmus.find(bus);
    return it == smnSmus.end() ? nullptr : it->second;
}

}  // namespace
}  // namespace smutest

extern "C" {

u32 __real_AmdReadSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister, u32 address,
                      u32* value);
u32 __real_AmdWriteSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister, u32 address,
                       u32 value);
void* __real_pelmix_ioremap_cache(u64 physical, u32 count);
void __real_pelmix_iounmap(void* mapping);

u32 __wrap_AmdReadSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister, u32 address,
                      u32* value) {
    if (smutest::FakeSmu* smu = smutest::ScriptedSmu(bus, device, function, indexRegister, dataRegister)) {
        *value = smu->Read(address);
        // A scripted SMU always reports status 0 and never touches the simulated machine.
        return 0;
    }
    return __real_AmdReadSmn(bus, device, function, indexRegister, dataRegister, address, value);
}

u32 __wrap_AmdWriteSmn(u32 bus, u32 device, u32 function, u32 indexRegister, u32 dataRegister, u32 address,
                       u32 value) {
    if (smutest::FakeSmu* smu = smutest::ScriptedSmu(bus, device, function, indexRegister, dataRegister)) {
        smu->Write(address, value);
        return 0;
    }
    return __real_AmdWriteSmn(bus, device, function, indexRegister, dataRegister, address, value);
}

void* __wrap_pelmix_ioremap_cache(u64 physical, u32 count) {
    void* mapping = __real_pelmix_ioremap_cache(physical, count);
    // A failed mapping is not counted, so unload is never expected to release it.
    if (mapping != nullptr) smutest::liveMappings.insert(mapping);
    return mapping;
}

void __wrap_pelmix_iounmap(void* mapping) {
    // The entry is removed before the real release, and erasing an unknown pointer does nothing.
    smutest::liveMappings.erase(mapping);
    __real_pelmix_iounmap(mapping);
}

}  // extern "C"
