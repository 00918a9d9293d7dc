// The AMD requests of CKernelMode: SMN registers and SMU power-management tables. All of them
// share the PCI index/data pairs and the SMU with other tools, so each takes "Access_ATI_I2C"
// and then "Access_PCI".
#include "platform/ckernel_mode.h"

#include "driver/pelmix_ioctl.h"
#include "platform/driver_records.h"
#include "platform/driver_request.h"
#include "platform/hardware_lock.h"

#include <cstring>
#include <limits>
#include <new>
#include <optional>

using ardentis::SendDriverRequest;
namespace wire = ardentis::wire;

namespace {

// Both locks of an SMN/SMU exchange, kind 3 before kind 0, released in reverse order.
class SmuExchangeLocks {
public:
    explicit SmuExchangeLocks(int timeoutMs) {
        i2c_.emplace(LockKind::AtiI2c);
        if (!i2c_->Lock(timeoutMs)) {
            return;
        }
        pci_.emplace(LockKind::AccessPci);
        held_ = pci_->Lock(timeoutMs);
    }
    ~SmuExchangeLocks() {
        pci_.reset();
        i2c_.reset();
    }
    bool Held() const { return held_; }

    SmuExchangeLocks(const SmuExchangeLocks&) = delete;
    SmuExchangeLocks& operator=(const SmuExchangeLocks&) = delete;

private:
    std::optional<HardwareLock> i2c_;
    std::optional<HardwareLock> pci_;
    bool held_ = false;
};

// Request 0x1E into dest (size bytes). The record needs 12 bytes; a smaller read goes
// through a scratch record and returns its first size bytes.
bool RequestPmTable(uint32_t pciBus, uint32_t tableIndex, uint32_t size, uint8_t* dest) {
    const wire::PmTableRecord record{pciBus, tableIndex, size};
    if (size < sizeof(record)) {
        uint8_t scratch[sizeof(record)];
        memcpy(scratch, &record, sizeof(record));
        if (!SendDriverRequest(PELMIX_IOCTL_AMD_READ_PM_TABLE, scratch)) {
            return false;
        }
        memcpy(dest, scratch, size);
        return true;
    }
    memcpy(dest, &record, sizeof(record));
    return SendDriverRequest(PELMIX_IOCTL_AMD_READ_PM_TABLE, dest);
}

}  // namespace

bool CKernelMode::AmdReadSmn(SmnRequest* request, uint32_t indexRegister, uint32_t dataRegister) {
    if (request == nullptr) {
        return false;
    }
    request->valid = false;
    SmuExchangeLocks locks(kRequestLockTimeoutMs);
    if (!locks.Held()) {
        return false;
    }
    wire::SmnReadRecord record{request->bus,  request->device, request->function, indexRegister,
                               dataRegister, request->value,  0};
    request->valid = SendDriverRequest(PELMIX_IOCTL_AMD_READ_SMN, &record);
    if (request->valid) {
        memcpy(&request->value, &record, sizeof(request->value));
    }
    return request->valid;
}

bool CKernelMode::AmdReadSmnRange(SmnRequest* request, uint32_t size, uint32_t indexRegister,
                                  uint32_t dataRegister, void* buffer) {
    if (request == nullptr) {
        return false;
    }
    request->valid = false;
    if (buffer == nullptr) {
        return false;
    }
    SmuExchangeLocks locks(kRequestLockTimeoutMs);
    if (!locks.Held()) {
        return false;
    }
    const wire::SmnRangeRecord record{request->bus,  request->device, request->function, indexRegister,
                                      dataRegister, request->value,  size};
    // The record needs 28 bytes; a smaller read goes through a scratch record and hands
    // back only its first size bytes.
    if (size < sizeof(record)) {
        uint8_t scratch[sizeof(record)];
        memcpy(scratch, &record, sizeof(record));
        request->valid = SendDriverRequest(PELMIX_IOCTL_AMD_READ_SMN_RANGE, scratch);
        if (request->valid) {
            memcpy(buffer, scratch, size);
        }
        return request->valid;
    }
    memcpy(buffer, &record, sizeof(record));
    request->valid = SendDriverRequest(PELMIX_IOCTL_AMD_READ_SMN_RANGE, buffer);
    return request->valid;
}

bool CKernelMode::AmdReadPmTable(uint32_t pciBus, uint32_t tableIndex, PmTableBuffer* out) {
    if (out == nullptr) {
        return false;
    }
    SmuExchangeLocks locks(kRequestLockTimeoutMs);
    if (!locks.Held()) {
        return false;
    }
    wire::PmTableHeader header{};
    uint8_t headerBytes[sizeof(header)];
    if (!RequestPmTable(pciBus, tableIndex, sizeof(header), headerBytes)) {
        return false;
    }
    memcpy(&header, headerBytes, sizeof(header));
    // The size comes from the driver: a header-plus-table size that does not fit in 32 bits
    // would wrap to a buffer smaller than the reply.
    if (header.tableSize > std::numeric_limits<uint32_t>::max() - sizeof(header)) {
        return false;
    }
    const uint32_t size = header.tableSize + static_cast<uint32_t>(sizeof(header));
    uint8_t* data = new (std::nothrow) uint8_t[size];
    if (data == nullptr) {
        return false;
    }
    out->size = size;
    out->data = data;
    return RequestPmTable(pciBus, tableIndex, size, data);
}
