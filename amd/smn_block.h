// A cached copy of a range of system-management-network (SMN) registers, read through an
// index/data register pair of a node's root complex.
#pragma once

#include "platform/kernel_mode.h"

#include <cstdint>
#include <vector>

class SmnBlock {
public:
    // device: the root complex the block is read through (its value holds the root complex's
    // vendor and device ID). The copy starts zeroed.
    SmnBlock(uint32_t base, uint32_t size, const PciConfigRequest& device, uint32_t indexRegister,
             uint32_t dataRegister);

    // Re-reads the whole range. A failed read keeps the previous copy.
    bool Refresh(IKernelMode* kernel);
    // Reads the dword at offset from the hardware and stores it in the copy. False for an
    // offset past the last dword.
    bool ReadDword(IKernelMode* kernel, uint32_t offset, uint32_t& value);
    // The cached dword at offset, little-endian: the bytes up to the end of the block when
    // fewer than four remain, 0xFFFFFFFF from the block's size on.
    uint32_t GetDword(uint32_t offset) const;

    uint32_t GetBase() const { return base; }
    uint32_t GetSize() const { return size; }
    uint32_t GetLastOffset() const { return lastOffset; }
    const PciConfigRequest& GetDevice() const { return device; }
    uint32_t GetIndexRegister() const { return indexRegister; }
    uint32_t GetDataRegister() const { return dataRegister; }
    const uint8_t* GetData() const { return data.data(); }

private:
    SmnRequest Request(uint32_t address) const;

    uint32_t base;
    uint32_t size;
    uint32_t lastOffset;  // size - 4, 0 for blocks below four bytes
    PciConfigRequest device;
    std::vector<uint8_t> data;
    uint32_t indexRegister;
    uint32_t dataRegister;
};
