// The fixed, generation-specific SMU messages an SMU node sends once and keeps the replies of.
#pragma once

#include <cstdint>
#include <vector>

struct AmdMailboxMessage {
    uint32_t mailbox;        // AmdMailboxType
    uint32_t messageId;
    uint32_t firstArgument;  // the other five arguments are 0
};

// The messages for a processor key (CPUID signature without stepping) and package type, in
// sending order. Every list starts with RSMU message 02h; unknown keys get only that.
std::vector<AmdMailboxMessage> AmdMailboxMessagesFor(uint32_t key, int64_t packageType);
