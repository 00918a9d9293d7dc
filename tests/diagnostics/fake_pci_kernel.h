// A kernel interface that answers PCI requests from a table of fake functions; everything else
// fails. A function's configuration space is a map from dword offset to value (absent: 0).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "diagnostics/pci_device.h"
#include "platform/kernel_mode.h"
#include "support/stub_kernel_mode.h"

// One simulated PCI function, found by its bus, device and function numbers.
struct FakePciFunction {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    uint32_t state = 1;                     // presence state: 0 absent, 2 present but not strictly
    std::map<uint32_t, uint32_t> config;    // dword offset -> value
    std::set<uint32_t> failingOffsets;      // configuration reads that fail
};

// A function with the usual identification registers.
inline FakePciFunction MakeFunction(uint32_t bus, uint32_t device, uint32_t function, uint32_t idDword,
                                    uint32_t classDword, uint32_t subsystemDword, bool multiFunction) {
    FakePciFunction f;
    f.bus = bus;
    f.device = device;
    f.function = function;
    f.config[0x00] = idDword;
    f.config[0x08] = classDword;
    // Bit 23 of the dword at 0x0C is the multi-function bit of the header type byte.
    f.config[0x0C] = multiFunction ? 0x00800000u : 0;
    f.config[0x2C] = subsystemDword;
    f.config[0x100] = 0xFFFFFFFF;  // no extended configuration space
    return f;
}

class FakePciKernel : public StubKernelMode {
public:
    void Add(const FakePciFunction& function) { functions_.push_back(function); }

    int registerImageReads = 0;

    bool ReadPciConfig(PciConfigRequest* r) override {
        const FakePciFunction* f = Find(r->bus, r->device, r->function);
        // A read fails when the function is missing or its offset is in failingOffsets. Any other
        // offset succeeds, giving 0 where config has no entry.
        if (f == nullptr || f->failingOffsets.count(r->offset) != 0) return false;
        auto it = f->config.find(r->offset);
        r->value = it == f->config.end() ? 0 : it->second;
        r->valid = true;
        return true;
    }
    bool PciDeviceExists(PciAddress* a) override {
        const FakePciFunction* f = Find(a->bus, a->device, a->function);
        return f != nullptr && f->state != 0;
    }
    // State 2 is where the two checks differ: it counts as present for PciDeviceExists but not for
    // the strict form.
    bool PciDeviceExistsStrict(PciAddress* a) override {
        const FakePciFunction* f = Find(a->bus, a->device, a->function);
        return f != nullptr && f->state != 0 && f->state != 2;
    }
    bool ReadPciDeviceRegisters(PCIDevices* d) override {
        // Counted before the lookup, so tests see every register image request, including the ones
        // that fail.
        ++registerImageReads;
        const FakePciFunction* f = Find(d->bus, d->device, d->function);
        if (f == nullptr) return false;
        std::memset(d->registers, 0, sizeof(d->registers));
        for (const auto& [offset, value] : f->config) {
            // Only entries whose four bytes fit inside registers are copied; the rest of the image
            // stays zero from the memset.
            if (offset + 4 <= sizeof(d->registers)) std::memcpy(d->registers + offset, &value, 4);
        }
        uint32_t extended = 0;
        std::memcpy(&extended, d->registers + 0x100, 4);
        // The dword at 0x100 sets the reported size: all ones, as MakeFunction writes, gives 256,
        // and any other value gives 4096.
        d->registerSize = extended == 0xFFFFFFFF ? 256 : 4096;
        return true;
    }

    bool IsDriverLoaded() override { return true; }
    bool IsDriverVersionSupported() override { return true; }

private:
    const FakePciFunction* Find(uint32_t bus, uint32_t device, uint32_t function) const {
        for (const FakePciFunction& f : functions_) {
            if (f.bus == bus && f.device == device && f.function == function) return &f;
        }
        return nullptr;
    }

    std::vector<FakePciFunction> functions_;
};
