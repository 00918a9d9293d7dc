// Where a node's TjMax, TDP and boost limits are found: offsets in the node's limit register
// block and SMU messages. Zero means "none".
#pragma once

#include <cstdint>

// Mailbox types of the SMU node's messages.
enum AmdMailboxType : uint32_t {
    kAmdMailboxRsmu = 0,
    kAmdMailboxHsmp = 1,
    kAmdMailboxMp1 = 2,
};

struct AmdLimitMessage {
    uint32_t messageId = 0;
    uint32_t mailbox = 0;  // AmdMailboxType
};

struct AmdLimitDescriptor {
    uint32_t tjMaxRegister = 0;
    uint32_t tdpRegister = 0;
    uint32_t boostRegister = 0;
    AmdLimitMessage tjMaxMessage;
    AmdLimitMessage tdpMessage;
};

// The descriptor of a processor key (CPUID signature without stepping); some depend on the
// package type (negative when unknown). Unknown keys get an all-zero descriptor.
AmdLimitDescriptor LookupAmdLimitDescriptor(uint32_t key, int64_t packageType);
