// One node (die) of an AMD processor of family 15h models 60h-7Fh or family 17h and later: cached
// blocks of SMN registers, the registers sensors asked to have refreshed, the enabled cores of
// each CCD, where the node's limits are found and the replies of a fixed list of SMU messages.
// Created by CreateAmdCpuNode (amd/amd_cpu_node_factory.h), one class per generation.
#pragma once

#include "amd/amd_limit_descriptor.h"
#include "amd/amd_node_layouts.h"
#include "amd/amd_node_record.h"
#include "amd/smn_block.h"
#include "model/cpu_identification.h"
#include "platform/kernel_mode.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CoreRecord {
    bool disabled = false;
    uint32_t id = 0;        // core number within the CCD
    int32_t position = -1;  // running number of the enabled cores within the CCD, -1 when disabled
};

struct CcdRecord {
    bool empty = true;        // no core record
    bool allDisabled = true;  // every core record disabled
    uint32_t id = 0;          // CCD number
    uint32_t index = 0;       // position in the node's CCD list
    uint32_t enabledMask = 0;
    uint32_t notDisabledMask = 0;
    std::vector<CoreRecord> cores;
};

class AmdCpuNode {
public:
    class MailboxDataBase {
    public:
        virtual ~MailboxDataBase() = default;
    };

    // One SMU message and the node's last reply to it.
    class MailboxData : public MailboxDataBase {
    public:
        bool valid = false;  // the last exchange returned 0
        uint8_t refresh = 0;
        uint32_t messageId = 0;
        uint32_t input[6] = {};
        uint32_t output[6] = {};
        // SMN addresses of the mailbox used.
        uint32_t cmd = 0;
        uint32_t rsp = 0;
        uint32_t args = 0;

        virtual std::string ToString() const;
        virtual uint32_t GetFirstOutput() const { return output[0]; }
    };

    // kernel: the hardware access of the running program unless a test hands in another.
    AmdCpuNode(const CpuIdentification& identification, const AmdNodeRecord& nodeRecord,
               IKernelMode* kernel = nullptr);
    virtual ~AmdCpuNode();

    AmdCpuNode(const AmdCpuNode&) = delete;
    AmdCpuNode& operator=(const AmdCpuNode&) = delete;

    // Reads the blocks, enumerates the cores and sends the messages; once.
    virtual bool Initialize();
    // Refreshes the registered registers and the messages flagged for refreshing.
    virtual void Update(IKernelMode* kernel);
    // SMN base of the block that holds the limit and fuse registers.
    virtual uint32_t GetLimitRegisterBlock() const;
    // SMN base of CCD 0's register block; CcdOffset gives the others.
    virtual uint32_t GetCcdRegisterBase() const;
    virtual void EnumerateCores();
    virtual bool BuildMailboxMessages();

    // The cached dword at base + offset; false when no block starts at base.
    bool ReadCachedSmn(uint32_t base, uint32_t offset, uint32_t& value) const;
    // Has the dword re-read by every Update; false when no block starts at base.
    bool RegisterSmnRegister(uint32_t base, uint32_t offset);
    // The reply of the first message of that mailbox type and id sent with args as input:
    // copied into args, with the exchange's success. False, args unchanged, without one.
    bool LookupMailboxReply(uint32_t mailbox, uint32_t messageId, uint32_t args[6]) const;

    std::vector<const SmnBlock*> GetSmnBlocks() const;          // ascending base
    std::vector<const MailboxData*> GetMailboxData() const;     // RSMU, then HSMP, then MP1
    const std::vector<CcdRecord>& GetCcds() const { return ccds; }
    uint32_t GetCcdMask() const { return ccdMask; }
    // Every CCD's enabled cores, their ids counted on over the core records of earlier CCDs.
    std::vector<CoreRecord> GetEnabledCores() const;
    const AmdLimitDescriptor& GetLimitDescriptor() const { return limitDescriptor; }

    const CpuIdentification& GetIdentification() const { return identification; }
    const AmdNodeRecord& GetNodeRecord() const { return nodeRecord; }
    bool IsInitialized() const { return initialized; }
    uint32_t GetKey() const;         // signature without stepping
    static uint32_t KeyOf(const CpuIdentification& identification);
    uint32_t GetModelGroup() const;  // model AND F0h

    // SMN offset of CCD id's registers from CCD 0's.
    static uint32_t CcdOffset(uint32_t id);

protected:
    // Index/data pair of the root complex for the node's SMN blocks and fuse reads.
    static constexpr uint32_t kSmnIndexRegister = 0x60;
    static constexpr uint32_t kSmnDataRegister = 0x64;


    void EnumerateSingleCcd(const AmdNodeSingleCcdLayout& layout);
    void EnumerateCcds(const std::optional<AmdNodeCcdMasks>& masks, const AmdNodeCcdCoreRegisters& registers);
    // CCD masks of the fuse block as Zen 2 and Zen 3 desktop and server parts hold them:
    // first the pair at 218h when preferPrimary, else (or when it fails) the pair at 228h.
    std::optional<AmdNodeCcdMasks> ReadEightCcdMasks(bool preferPrimary);
    std::optional<AmdNodeCcdMasks> ReadTwelveCcdMasks();
    std::optional<AmdNodeCcdMasks> ReadTwoCcdMasks();

    // Creates a block through the root complex, reads it once and keeps it (a block already
    // kept at that base stays).
    void AddBlock(uint32_t base, uint32_t size, uint32_t indexRegister = kSmnIndexRegister,
                  uint32_t dataRegister = kSmnDataRegister);
    // The base steps of Initialize, then the extra blocks, each read once; once.
    bool InitializeWith(const AmdNodeExtraBlocks& extra);

    bool ReadFunction1(uint32_t offset, uint32_t& value);
    bool ReadSmn(uint32_t address, uint32_t& value);

    bool initialized = false;
    CpuIdentification identification;
    AmdNodeRecord nodeRecord;
    AmdLimitDescriptor limitDescriptor;
    std::vector<CcdRecord> ccds;
    uint32_t ccdMask = 0;
    std::multimap<uint32_t, MailboxData> mailboxes;
    struct RegisteredRegister {
        bool refresh;
        uint32_t value;
    };
    std::map<std::pair<uint32_t, uint32_t>, RegisteredRegister> registeredRegisters;
    std::map<uint32_t, SmnBlock> blocks;
    IKernelMode* kernel;

private:
    void SendMessage(MailboxData& message, IKernelMode* through);
};
