/*
 * Keeps one node's SMN register blocks in a map keyed by base address, each read from hardware
 * once when it is added, so readers such as sensors take values from the cache. Initialize runs
 * once: it looks up the limit descriptor, lets the generation enumerate cores, adds the thermal,
 * SVI telemetry and limit blocks, then builds and sends the SMU messages. Sensors call
 * RegisterSmnRegister after the blocks exist. Each Update re-reads those registers and re-sends
 * the messages whose refresh flag is set. Replies are found through LookupMailboxReply, and the
 * dump walks blocks and messages through the two list getters.
 */
#include "amd/amd_cpu_node.h"

#include "model/format_string.h"
#include "platform/kernel_access.h"

#include <algorithm>
#include <iterator>

namespace {

// The three blocks every node keeps.
constexpr uint32_t kThermalBlock = 0x59800;  // THM: Tctl and the per-CCD temperatures
// Block sizes are in bytes.
constexpr uint32_t kThermalBlockBytes = 816;
constexpr uint32_t kSviTelemetryBlock = 0x5A000;  // SVI2 voltage and current telemetry
constexpr uint32_t kSviTelemetryBlockBytes = 96;
constexpr uint32_t kLimitBlockBytes = 4516;

// Size of each per-CCD block that InitializeWith adds at GetCcdRegisterBase() plus CcdOffset.
constexpr uint32_t kCcdBlockBytes = 1824;

// Same base as the fuse block that core enumeration reads the CCD masks from. Generations may
// return another base through GetLimitRegisterBlock.
constexpr uint32_t kDefaultLimitRegisterBlock = 0x5D000;
constexpr uint32_t kDefaultCcdRegisterBase = 0x30081800;

// CCDs 0-7 sit 32 MiB apart; 8 and above continue at a second window.
constexpr uint32_t kCcdStride = 0x2000000;
// Ids 0-7 map to offsets 0 through 0xE000000. Ids from 8 start again at 0, plus the second window.
constexpr uint32_t kCcdsPerWindow = 8;
constexpr uint32_t kSecondCcdWindow = 0x1A000000;

// The low nibble of the signature is the stepping, which the key drops.
constexpr uint32_t kSignatureSteppingMask = 0xF;
constexpr uint32_t kModelGroupMask = 0xF0;

}  // namespace

AmdCpuNode::AmdCpuNode(const CpuIdentification& identification, const AmdNodeRecord& nodeRecord,
                       IKernelMode* kernel)
    : identification(identification),
      nodeRecord(nodeRecord),
      kernel(ardentis::KernelOrProcess(kernel)) {}

AmdCpuNode::~AmdCpuNode() = default;

// Example: signature 0x800F82 gives key 0x800F80, so every stepping of a model shares one key.
uint32_t AmdCpuNode::KeyOf(const CpuIdentification& identification) {
    return static_cast<uint32_t>(identification.signature) & ~kSignatureSteppingMask;
}

uint32_t AmdCpuNode::GetKey() const { return KeyOf(identification); }

// Example: model 71h gives group 70h.
uint32_t AmdCpuNode::GetModelGroup() const { return identification.model & kModelGroupMask; }

// Example: id 3 gives 3 * 0x2000000 = 0x6000000, and id 9 gives 1 * 0x2000000 + 0x1A000000 =
// 0x1C000000.
uint32_t AmdCpuNode::CcdOffset(uint32_t id) {
    const uint32_t offset = (id % kCcdsPerWindow) * kCcdStride;
    return id >= kCcdsPerWindow ? offset + kSecondCcdWindow : offset;
}

// Returns true even when mailbox setup fails. Only the first call does any work.
bool AmdCpuNode::Initialize() {
    if (initialized) {
        return true;
    }
    limitDescriptor = LookupAmdLimitDescriptor(GetKey(), identification.packageType);
    EnumerateCores();
    AddBlock(kThermalBlock, kThermalBlockBytes);
    AddBlock(kSviTelemetryBlock, kSviTelemetryBlockBytes);
    AddBlock(GetLimitRegisterBlock(), kLimitBlockBytes);
    // The messages are built and sent last, after every base block is cached.
    BuildMailboxMessages();
    initialized = true;
    return true;
}

void AmdCpuNode::Update(IKernelMode* through) {
    // A null argument falls back to the node's own kernel, so a caller can pass another access
    // path for a single call.
    if (through == nullptr) {
        through = kernel;
    }
    for (auto& [address, entry] : registeredRegisters) {
        // Entries with refresh cleared stay registered but keep their last value.
        if (!entry.refresh) {
            continue;
        }
        auto block = blocks.find(address.first);
        uint32_t value = 0;
        // A register whose block is not found, or whose read fails, keeps its previous value.
        if (block != blocks.end() && block->second.ReadDword(through, address.second, value)) {
            entry.value = value;
        }
    }
    for (auto& [type, message] : mailboxes) {
        // Only messages with a nonzero refresh are re-sent. BuildMailboxMessages leaves refresh at
        // zero, so by default each message is sent once.
        if (message.refresh != 0) {
            SendMessage(message, through);
        }
    }
}

uint32_t AmdCpuNode::GetLimitRegisterBlock() const { return kDefaultLimitRegisterBlock; }

uint32_t AmdCpuNode::GetCcdRegisterBase() const { return kDefaultCcdRegisterBase; }

void AmdCpuNode::EnumerateCores() {}

// Reads only the cache: the value is whatever the block held after its last read.
bool AmdCpuNode::ReadCachedSmn(uint32_t base, uint32_t offset, uint32_t& value) const {
    auto block = blocks.find(base);
    if (block == blocks.end()) {
        return false;
    }
    value = block->second.GetDword(offset);
    return true;
}

// Seeds the entry from the cache, so the register has a value before the first Update. Registering
// the same register again resets it to the cached value.
bool AmdCpuNode::RegisterSmnRegister(uint32_t base, uint32_t offset) {
    uint32_t value = 0;
    if (!ReadCachedSmn(base, offset, value)) {
        return false;
    }
    registeredRegisters[{base, offset}] = RegisteredRegister{true, value};
    return true;
}

// Matching compares all six input words, so messages that differ only in one argument stay apart.
// A failed exchange still copies its zeroed output and returns false.
bool AmdCpuNode::LookupMailboxReply(uint32_t mailbox, uint32_t messageId, uint32_t args[6]) const {
    auto [first, last] = mailboxes.equal_range(mailbox);
    for (auto it = first; it != last; ++it) {
        const MailboxData& message = it->second;
        if (message.messageId == messageId && std::equal(args, args + 6, message.input)) {
            std::copy(std::begin(message.output), std::end(message.output), args);
            return message.valid;
        }
    }
    return false;
}

// The pointers stay valid while the node lives, because std::map does not move its elements when
// later blocks are added.
std::vector<const SmnBlock*> AmdCpuNode::GetSmnBlocks() const {
    std::vector<const SmnBlock*> list;
    for (const auto& [base, block] : blocks) {
        list.push_back(&block);
    }
    return list;
}

std::vector<const AmdCpuNode::MailboxData*> AmdCpuNode::GetMailboxData() const {
    std::vector<const MailboxData*> list;
    for (const auto& [type, message] : mailboxes) {
        list.push_back(&message);
    }
    return list;
}

// Example: if CCD 0 has 8 core records, CCD 1's enabled core 2 is returned with id 10. Disabled
// records still count toward the offset.
std::vector<CoreRecord> AmdCpuNode::GetEnabledCores() const {
    std::vector<CoreRecord> enabled;
    uint32_t earlierRecords = 0;
    for (const CcdRecord& ccd : ccds) {
        for (const CoreRecord& core : ccd.cores) {
            if (!core.disabled) {
                CoreRecord copy = core;
                copy.id += earlierRecords;
                enabled.push_back(copy);
            }
        }
        earlierRecords += static_cast<uint32_t>(ccd.cores.size());
    }
    return enabled;
}

// try_emplace leaves an existing block untouched, so only a newly created block is read. A second
// call at the same base with another size or register pair is ignored.
void AmdCpuNode::AddBlock(uint32_t base, uint32_t size, uint32_t indexRegister, uint32_t dataRegister) {
    auto [it, added] = blocks.try_emplace(base, base, size, nodeRecord.rootComplex, indexRegister, dataRegister);
    if (added) {
        it->second.Refresh(kernel);
    }
}

// Calls the base Initialize by name, so a derived override is not run again. That call sets
// initialized, and the extra blocks follow it. Per-CCD blocks are added only for CCDs that have
// core records, and a zero extra base adds no further block.
bool AmdCpuNode::InitializeWith(const AmdNodeExtraBlocks& extra) {
    if (initialized) {
        return true;
    }
    AmdCpuNode::Initialize();
    if (extra.perCcd) {
        for (const CcdRecord& ccd : ccds) {
            if (!ccd.empty) {
                AddBlock(GetCcdRegisterBase() + CcdOffset(ccd.id), kCcdBlockBytes);
            }
        }
    }
    if (extra.base != 0) {
        AddBlock(extra.base, extra.size);
    }
    return true;
}

// Starts from the node's function-1 request so that only the offset changes. Fails when the driver
// call fails or marks the request invalid.
bool AmdCpuNode::ReadFunction1(uint32_t offset, uint32_t& value) {
    PciConfigRequest request = nodeRecord.function1;
    request.offset = offset;
    if (!kernel->ReadPciConfig(&request) || !request.valid) {
        return false;
    }
    value = request.value;
    return true;
}

// The SMN address goes out in the value field and the reply comes back in it. The read always uses
// the 60h/64h pair, whatever pair a block was created with.
bool AmdCpuNode::ReadSmn(uint32_t address, uint32_t& value) {
    SmnRequest request;
    request.bus = nodeRecord.rootComplex.bus;
    request.device = nodeRecord.rootComplex.device;
    request.function = nodeRecord.rootComplex.function;
    request.value = address;
    if (!kernel->AmdReadSmn(&request, kSmnIndexRegister, kSmnDataRegister)) {
        return false;
    }
    value = request.value;
    return true;
}

// Output 0 is printed twice, in hex and as a signed decimal.
std::string AmdCpuNode::MailboxData::ToString() const {
    std::string text;
    FormatString(text,
                 "MId: 0x%08X - Output: 0x%08X (%010d) 0x%08X  0x%08X  0x%08X  0x%08X  0x%08X - "
                 "Input: 0x%08X  0x%08X  0x%08X  0x%08X  0x%08X  0x%08X - RId: 0x%08X  RRsp: 0x%08X  RArgs: 0x%08X",
                 messageId, output[0], static_cast<int32_t>(output[0]), output[1], output[2], output[3], output[4],
                 output[5], input[0], input[1], input[2], input[3], input[4], input[5], cmd, rsp, args);
    return text;
}
