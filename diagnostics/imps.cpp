#include "diagnostics/imps.h"

#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"

#include <cstring>
#include <memory>

namespace {

// The driver copies exactly the table's base length (u16 at offset 4) and ReadImps hands over
// nothing of 4 bytes or less, so byte 4 is always inside the buffer and byte 5 is inside
// unless the whole table is 5 bytes long. A low length byte of 5 is therefore refused before
// byte 5 is read: such a length is odd and no table of 8- and 20-byte entries has one.
constexpr uint32_t kLengthOffset = 4;
constexpr uint8_t kAmbiguousLengthLowByte = 5;

uint32_t TableLength(const uint8_t* table) {
    if (table[kLengthOffset] == kAmbiguousLengthLowByte) {
        return 0;
    }
    return table[kLengthOffset] | (static_cast<uint32_t>(table[kLengthOffset + 1]) << 8);
}

template <typename Entry>
void Append(CDynamicList<Entry>& list, const uint8_t* bytes) {
    auto* entry = new Entry;
    std::memcpy(entry, bytes, sizeof(Entry));
    list.Add(entry, true);
}

}  // namespace

Imps& Imps::Instance() {
    static Imps instance(ardentis::ProcessKernelMode());
    return instance;
}

Imps::Imps(IKernelMode* kernel) : kernel_(kernel) {
    Load();
}

Imps::~Imps() = default;

void Imps::Load() {
    localInterrupts_.Clear();
    ioInterrupts_.Clear();
    ioApics_.Clear();
    buses_.Clear();
    processors_.Clear();
    header_ = ImpsHeader{};
    if (kernel_ == nullptr) {
        return;
    }
    std::unique_ptr<uint8_t[]> table(kernel_->ReadImps());
    if (table) {
        Parse(table.get());
    }
}

void Imps::Parse(const uint8_t* table) {
    const uint32_t length = TableLength(table);
    if (length < sizeof(ImpsHeader)) {
        return;
    }
    std::memcpy(&header_, table, sizeof(ImpsHeader));

    uint32_t offset = sizeof(ImpsHeader);
    while (offset < length) {
        const uint8_t type = table[offset];
        const uint32_t size = type == kImpsEntryProcessor ? kImpsProcessorEntrySize : kImpsShortEntrySize;
        if (size > length - offset) {
            break;  // the last entry is cut off by the table's end
        }
        const uint8_t* entry = table + offset;
        switch (type) {
        case kImpsEntryProcessor:
            Append(processors_, entry);
            break;
        case kImpsEntryBus:
            Append(buses_, entry);
            break;
        case kImpsEntryIoApic:
            Append(ioApics_, entry);
            break;
        case kImpsEntryIoInterrupt:
            Append(ioInterrupts_, entry);
            break;
        case kImpsEntryLocalInterrupt:
            Append(localInterrupts_, entry);
            break;
        default:
            break;  // unknown entry types are skipped as short entries
        }
        offset += size;
    }
}

bool Imps::GetProcessor(int n, ImpsProcessor* out) {
    if (n < 0 || out == nullptr) {
        return false;
    }
    int enabledSeen = 0;
    for (processors_.MoveFirst(); processors_.IsValid(); processors_.MoveNext()) {
        const ImpsProcessor* entry = processors_.Current();
        if ((entry->cpuFlags & ImpsProcessor::kCpuFlagEnabled) == 0) {
            continue;
        }
        if (enabledSeen == n) {
            *out = *entry;
            return true;
        }
        ++enabledSeen;
    }
    return false;
}
