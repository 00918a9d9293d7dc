// PCI configuration dwords of a fake AMD northbridge, served through FakeKernelMode: reads
// answer the stored dword (absent ones fail), writes store it, and both are counted.
#pragma once

#include "support/fake_kernel_mode.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

struct FakeNorthbridge {
    using Key = std::tuple<uint32_t, uint32_t, uint32_t>;  // device, function, offset
    std::map<Key, uint32_t> dwords;
    std::vector<uint32_t> writes;  // values written, in order
    // Answers a read instead of the stored dword when set (after the writes so far).
    std::function<bool(PciConfigRequest*)> onRead;

    void Set(uint32_t device, uint32_t function, uint32_t offset, uint32_t value) {
        dwords[{device, function, offset}] = value;
    }

    // Wires this northbridge into kernel; it must outlive kernel's use.
    void Attach(FakeKernelMode& kernel) {
        kernel.readPci = [this](PciConfigRequest* r) {
            if (onRead) return onRead(r);
            const auto it = dwords.find({r->device, r->function, r->offset});
            if (it == dwords.end()) return false;
            r->value = it->second;
            return true;
        };
        kernel.writePci = [this](PciConfigRequest* r) {
            writes.push_back(r->value);
            dwords[{r->device, r->function, r->offset}] = r->value;
            return true;
        };
    }
};
