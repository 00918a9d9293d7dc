// An IKernelMode that plays one AMD node for the SMU node tests: function 1 configuration
// dwords, an SMN space behind the root complex and an SMU that answers every message. Reads
// can be made to fail; every SMN access and message is recorded.
#pragma once

#include "support/stub_kernel_mode.h"

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class ScriptedAmdKernel : public StubKernelMode {
public:
    struct SmnAccess {
        uint32_t bus;
        uint32_t address;
        uint32_t size;  // 4 for single reads
        uint32_t indexRegister;
        uint32_t dataRegister;
    };
    struct SentMessage {
        uint32_t message;
        std::array<uint32_t, 6> input;
        uint32_t bus;
        uint32_t cmd;
        uint32_t rsp;
        uint32_t args;
    };
    struct Reply {
        uint32_t status;
        std::array<uint32_t, 6> output;
    };

    // (bus, device, function, offset) -> dword
    std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, uint32_t> pci;
    std::set<uint32_t> failingPciOffsets;
    std::map<uint32_t, uint32_t> smn;  // address -> dword; absent dwords read 0
    std::set<uint32_t> failingSmn;     // single reads of these addresses fail
    std::set<uint32_t> failingRanges;  // range reads starting here fail
    // (cmd address, message) -> reply; any other message answers status 0 with output
    // {0x1000 + message, input[0], 0, 0, 0, 0}.
    std::map<std::pair<uint32_t, uint32_t>, Reply> replies;

    std::vector<SmnAccess> smnReads;
    std::vector<SentMessage> sent;
    int pciReads = 0;

    void SetPci(uint32_t device, uint32_t function, uint32_t offset, uint32_t value) {
        pci[{0, device, function, offset}] = value;
    }

    bool ReadPciConfig(PciConfigRequest* r) override {
        ++pciReads;
        r->valid = false;
        auto it = pci.find({r->bus, r->device, r->function, r->offset});
        if (it == pci.end() || failingPciOffsets.count(r->offset) != 0) {
            return false;
        }
        r->value = it->second;
        r->valid = true;
        return true;
    }

    bool AmdReadSmn(SmnRequest* r, uint32_t index, uint32_t data) override {
        smnReads.push_back({r->bus, r->value, 4, index, data});
        r->valid = failingSmn.count(r->value) == 0;
        if (r->valid) {
            r->value = Dword(r->value);
        }
        return r->valid;
    }

    bool AmdReadSmnRange(SmnRequest* r, uint32_t size, uint32_t index, uint32_t data, void* buffer) override {
        smnReads.push_back({r->bus, r->value, size, index, data});
        if (failingRanges.count(r->value) != 0) {
            // The driver client builds its request in the caller's buffer before it fails.
            memset(buffer, 0xAA, size < 28 ? size : 28);
            r->valid = false;
            return false;
        }
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (uint32_t offset = 0; offset < size; offset += 4) {
            const uint32_t value = Dword(r->value + offset);
            memcpy(bytes + offset, &value, size - offset < 4 ? size - offset : 4);
        }
        r->valid = true;
        return true;
    }

    uint32_t SendSmuMessage(uint32_t message, uint32_t* args, uint32_t bus, uint32_t cmd, uint32_t rsp,
                            uint32_t argsAddress) override {
        SentMessage record{message, {}, bus, cmd, rsp, argsAddress};
        std::copy(args, args + 6, record.input.begin());
        sent.push_back(record);
        auto it = replies.find({cmd, message});
        if (it != replies.end()) {
            std::copy(it->second.output.begin(), it->second.output.end(), args);
            return it->second.status;
        }
        const uint32_t first = args[0];
        const std::array<uint32_t, 6> output = {0x1000 + message, first, 0, 0, 0, 0};
        std::copy(output.begin(), output.end(), args);
        return 0;
    }

    uint32_t Dword(uint32_t address) const {
        auto it = smn.find(address);
        return it == smn.end() ? 0 : it->second;
    }
};
