// SMU mailbox exchanges of CKernelMode, done in the client with PCI configuration accesses:
// the SMN index/data pair 0xC4/0xC8 of device 0, function 0 of the SMU's bus.
#include "platform/ckernel_mode.h"

namespace {

// Every SMU access here uses one index/data pair: SMN address to 0xC4, data through 0xC8, on
// device 0, function 0 of the given bus.
constexpr uint32_t kSmuPciDevice = 0;
constexpr uint32_t kSmuPciFunction = 0;
constexpr uint32_t kSmuIndexRegister = 0xC4;
constexpr uint32_t kSmuDataRegister = 0xC8;

// The response register reads 0 while a message is pending; 1 becomes kSmuOk and any other nonzero
// value is returned as the SMU's own code.
constexpr uint32_t kSmuResponseOk = 1;
// Results above this (as signed values) end an exchange before a message is posted.
constexpr int32_t kSmuHighestResponse = 0xFF;

}  // namespace

// Writes address to the index register, then reads the data register; *out is left untouched when
// either access fails.
uint32_t CKernelMode::ReadSmnViaPci(uint32_t bus, uint32_t device, uint32_t function, uint32_t indexRegister,
                                    uint32_t dataRegister, uint32_t address, uint32_t* out) {
    PciConfigRequest index{bus, device, function, indexRegister, address, false};
    if (!WritePciConfig(&index)) {
        return kSmuConfigAccessFailed;
    }
    PciConfigRequest data{bus, device, function, dataRegister, 0, false};
    if (!ReadPciConfig(&data)) {
        return kSmuConfigAccessFailed;
    }
    *out = data.value;
    return kSmuOk;
}

uint32_t CKernelMode::WriteSmnViaPci(uint32_t bus, uint32_t device, uint32_t function, uint32_t indexRegister,
                                     uint32_t dataRegister, uint32_t address, uint32_t value) {
    PciConfigRequest index{bus, device, function, indexRegister, address, false};
    if (!WritePciConfig(&index)) {
        return kSmuConfigAccessFailed;
    }
    PciConfigRequest data{bus, device, function, dataRegister, value, false};
    if (!WritePciConfig(&data)) {
        return kSmuConfigAccessFailed;
    }
    return kSmuOk;
}

// Polls back to back, with no delay, up to kSmuResponsePolls times; a configuration failure ends
// the wait with its status, and exhausting the polls gives kSmuNoResponse.
uint32_t CKernelMode::WaitSmuResponse(uint32_t* args, bool readArguments, uint32_t bus,
                                      uint32_t responseAddress, uint32_t argumentAddress) {
    for (int poll = 0; poll < kSmuResponsePolls; ++poll) {
        uint32_t response = 0;
        const uint32_t status = ReadSmnViaPci(bus, kSmuPciDevice, kSmuPciFunction, kSmuIndexRegister,
                                              kSmuDataRegister, responseAddress, &response);
        if (status != kSmuOk) {
            return status;
        }
        if (response == 0) {
            continue;
        }
        // The six argument words are read from argumentAddress, +4, ... +20, only once a nonzero
        // response has arrived.
        if (readArguments) {
            for (int i = 0; i < kSmuArgumentCount; ++i) {
                const uint32_t argStatus =
                    ReadSmnViaPci(bus, kSmuPciDevice, kSmuPciFunction, kSmuIndexRegister, kSmuDataRegister,
                                  argumentAddress + 4 * i, &args[i]);
                if (argStatus != kSmuOk) {
                    return argStatus;
                }
            }
        }
        return response == kSmuResponseOk ? kSmuOk : response;
    }
    return kSmuNoResponse;
}

uint32_t CKernelMode::PostSmuMessage(uint32_t message, const uint32_t* args, uint32_t bus,
                                     uint32_t messageAddress, uint32_t responseAddress,
                                     uint32_t argumentAddress) {
    // Clearing the response register first means the nonzero value WaitSmuResponse waits for can
    // only answer this message.
    uint32_t status = WriteSmnViaPci(bus, kSmuPciDevice, kSmuPciFunction, kSmuIndexRegister, kSmuDataRegister,
                                     responseAddress, 0);
    if (status != kSmuOk) {
        return status;
    }
    for (int i = 0; i < kSmuArgumentCount; ++i) {
        // A lost argument shows in the SMU's answer; the message is posted regardless.
        WriteSmnViaPci(bus, kSmuPciDevice, kSmuPciFunction, kSmuIndexRegister, kSmuDataRegister,
                       argumentAddress + 4 * i, args[i]);
    }
    // The message goes last, after the arguments are in place; its write status is the post's
    // result.
    status = WriteSmnViaPci(bus, kSmuPciDevice, kSmuPciFunction, kSmuIndexRegister, kSmuDataRegister,
                            messageAddress, message);
    return status;
}

uint32_t CKernelMode::SendSmuMessage(uint32_t message, uint32_t* args, uint32_t bus, uint32_t messageAddress,
                                     uint32_t responseAddress, uint32_t argumentAddress) {
    // A previous exchange still pending (or one answered with an SMU code) does not stop a new
    // one; a failed configuration access does.
    const uint32_t previous = WaitSmuResponse(args, false, bus, responseAddress, argumentAddress);
    // Signed test: kSmuConfigAccessFailed (0x21000001) exceeds 0xFF and returns, while
    // kSmuNoResponse (0x80000011) is negative as int32_t and SMU codes stay at or below 0xFF, so
    // those let the new message go ahead.
    if (static_cast<int32_t>(previous) > kSmuHighestResponse) {
        return previous;
    }
    const uint32_t posted = PostSmuMessage(message, args, bus, messageAddress, responseAddress, argumentAddress);
    if (posted != kSmuOk) {
        return posted;
    }
    // Only this wait reads the SMU's six answer words back into args, overwriting what was sent.
    return WaitSmuResponse(args, true, bus, responseAddress, argumentAddress);
}
