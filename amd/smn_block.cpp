/*
 * Holds a byte copy of an SMN range read through the kernel interface. Refresh reads the copy
 * whole; ReadDword reads one dword at a time and also writes that dword into the copy. GetDword
 * serves reads from the copy without touching the hardware.
 */
#include "amd/smn_block.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kDwordBytes = 4;
constexpr uint32_t kMissingDword = 0xFFFFFFFF;

}  // namespace

SmnBlock::SmnBlock(uint32_t base, uint32_t size, const PciConfigRequest& device, uint32_t indexRegister,
                   uint32_t dataRegister)
    : base(base),
      size(size),
      lastOffset(size < kDwordBytes ? 0 : size - kDwordBytes),
      device(device),
      data(size, 0),
      indexRegister(indexRegister),
      dataRegister(dataRegister) {}

SmnRequest SmnBlock::Request(uint32_t address) const {
    SmnRequest request;
    request.bus = device.bus;
    request.device = device.device;
    request.function = device.function;
    // The address goes in value; after the driver call, ReadDword takes the register's contents
    // from the same field.
    request.value = address;
    return request;
}

bool SmnBlock::Refresh(IKernelMode* kernel) {
    // An empty block succeeds without any driver call.
    if (size == 0) {
        return true;
    }
    // The client builds its request record in the buffer it reads into, so a failed read
    // would leave the record's bytes behind: read into a scratch copy.
    std::vector<uint8_t> fresh(size, 0);
    SmnRequest request = Request(base);
    if (!kernel->AmdReadSmnRange(&request, size, indexRegister, dataRegister, fresh.data())) {
        return false;
    }
    data.swap(fresh);
    return true;
}

bool SmnBlock::ReadDword(IKernelMode* kernel, uint32_t offset, uint32_t& value) {
    if (offset > lastOffset || offset >= size) {
        return false;
    }
    SmnRequest request = Request(base + offset);
    if (!kernel->AmdReadSmn(&request, indexRegister, dataRegister)) {
        return false;
    }
    value = request.value;
    const uint8_t bytes[kDwordBytes] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    // Clipped so that the bytes never run past the end of the block.
    memcpy(data.data() + offset, bytes, std::min(kDwordBytes, size - offset));
    return true;
}

uint32_t SmnBlock::GetDword(uint32_t offset) const {
    if (offset >= size) {
        return kMissingDword;
    }
    // Bytes are joined little-endian: the last two bytes {0x34, 0x12} of a block give 0x1234.
    const uint32_t count = std::min(kDwordBytes, size - offset);
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    }
    return value;
}
