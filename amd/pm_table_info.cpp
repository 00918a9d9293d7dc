/*
 * Copies an SMU table reply into a float array and renders it as text for the register dump. Store
 * sizes the array from the first usable reply, then refreshes the values and, when the version
 * changes, the layout. ToString lists every held entry with its index and its byte offset past the
 * header.
 */
#include "amd/pm_table_info.h"

#include "model/info_field_type.h"
#include "platform/kernel_mode.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Every table starts with {u32 table size, u32 version}; the float entries follow.
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kVersionAt = 4;
constexpr uint32_t kEntryBytes = sizeof(float);

uint32_t VersionOf(const uint8_t* table) {
    uint32_t version;
    // memcpy is used because the buffer need not be aligned for a uint32_t.
    std::memcpy(&version, table + kVersionAt, sizeof version);
    return version;
}

}  // namespace

PmTableInfo::PmTableInfo(uint32_t bus, uint32_t index)
    : InfoField("AMD PM Table", &InfoFieldType::Miscellaneous), bus(bus), index(index) {}

PmTableInfo::~PmTableInfo() = default;

void PmTableInfo::Store(const PmTableBuffer& buffer) {
    // A reply that does not even hold the header carries nothing to take.
    if (buffer.data == nullptr || buffer.size <= kHeaderBytes) {
        return;
    }
    // The count comes from the buffer's size, not the table's own size field: an 808-byte reply
    // gives 200 entries, and trailing bytes too few for a float are dropped.
    const uint32_t entries = (buffer.size - kHeaderBytes) / kEntryBytes;
    if (!data) {
        length = entries;
        data = std::make_unique<float[]>(length);
    }
    // A shorter later reply refreshes only the entries it carries; the rest keep their older
    // values.
    std::memcpy(data.get(), buffer.data + kHeaderBytes, std::min(entries, length) * kEntryBytes);

    const uint32_t newVersion = VersionOf(buffer.data);
    if (newVersion != version) {
        version = newVersion;
        layout = PmTableLayoutForVersion(version);
    }
}

std::string PmTableInfo::ToString() {
    if (!data) {
        return {};
    }
    std::string text;
    char line[96];
    std::snprintf(line, sizeof line, "AMD PM Table on Bus %" PRIu32 " Index %" PRIu32 " Version 0x%" PRIX32
                  " Length %" PRIu32 "\n", bus, index, version, length);
    text += line;
    for (uint32_t i = 0; i < length; ++i) {
        std::snprintf(line, sizeof line, "Offset %04" PRIu32 " (0x%04" PRIX32 "): %f\n", i, i * kEntryBytes,
                      static_cast<double>(data[i]));
        text += line;
    }
    return text;
}

bool PmTableInfo::IsValid() { return true; }
