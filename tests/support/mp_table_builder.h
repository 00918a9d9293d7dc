// Builds MP configuration tables (header and base entries) byte by byte for tests and seeds.
#pragma once

#include "diagnostics/imps_entries.h"

#include <cstdint>
#include <cstring>
#include <vector>

class MpTableBuilder {
public:
    MpTableBuilder() : bytes_(sizeof(ImpsHeader), 0) { std::memcpy(bytes_.data(), "PCMP", 4); }

    MpTableBuilder& Processor(uint8_t apicId, uint8_t flags, uint32_t signature = 0x686) {
        ImpsProcessor entry{};
        entry.type = kImpsEntryProcessor;
        entry.localApicId = apicId;
        entry.localApicVersion = 0x11;
        entry.cpuFlags = flags;
        entry.cpuSignature = signature;
        entry.featureFlags = 0x0383F9FF;
        return Raw(&entry, sizeof(entry));
    }
    MpTableBuilder& Bus(uint8_t busId, const char (&busType)[7]) {
        ImpsBus entry{};
        entry.type = kImpsEntryBus;
        entry.busId = busId;
        std::memcpy(entry.busType, busType, sizeof(entry.busType));
        return Raw(&entry, sizeof(entry));
    }
    MpTableBuilder& IoApic(uint8_t id, uint32_t address) {
        ImpsIoApic entry{kImpsEntryIoApic, id, 0x11, 1, address};
        return Raw(&entry, sizeof(entry));
    }
    MpTableBuilder& IoInterrupt(uint8_t bus, uint8_t irq, uint8_t intin) {
        ImpsIoInterruptAssignment entry{kImpsEntryIoInterrupt, 0, 0, bus, irq, 2, intin};
        return Raw(&entry, sizeof(entry));
    }
    MpTableBuilder& LocalInterrupt(uint8_t interruptType, uint8_t lintin) {
        ImpsLocalInterruptAssignment entry{kImpsEntryLocalInterrupt, interruptType, 0, 0, 0, 0xFF, lintin};
        return Raw(&entry, sizeof(entry));
    }
    // Any bytes, e.g. an entry of a type the reader does not know.
    MpTableBuilder& Raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
        return *this;
    }

    // The table with its base length (offset 4) set to its size, or to claimedLength.
    std::vector<uint8_t> Build() const { return Build(static_cast<uint16_t>(bytes_.size())); }
    std::vector<uint8_t> Build(uint16_t claimedLength) const {
        std::vector<uint8_t> table = bytes_;
        table[4] = static_cast<uint8_t>(claimedLength);
        table[5] = static_cast<uint8_t>(claimedLength >> 8);
        return table;
    }

private:
    std::vector<uint8_t> bytes_;
};
