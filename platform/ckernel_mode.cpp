#include "platform/ckernel_mode.h"

#include "diagnostics/pci_device.h"
#include "driver/pelmix_ioctl.h"
#include "platform/cpuid_instruction.h"
#include "platform/cpuid_mutex.h"
#include "platform/driver_records.h"
#include "platform/driver_request.h"
#include "platform/hardware_lock.h"
#include "platform/trace.h"

#include <cstring>
#include <new>

using ardentis::IsDevicePresent;
using ardentis::SendDriverRequest;
namespace wire = ardentis::wire;

namespace {

// PCI device states reported by request 0x06.
constexpr uint32_t kPciStateAbsent = 0;
constexpr uint32_t kPciStateNotUsable = 2;

// Configuration dword that reads all ones on functions without extended configuration space.
constexpr size_t kExtendedConfigProbe = 0x100;
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint16_t kLegacyConfigSize = 256;
constexpr uint16_t kExtendedConfigSize = 4096;

constexpr uint32_t kMinimumBaseClockWindowUs = 1000;
constexpr int kBaseClockAttempts = 3;
constexpr int32_t kBaseClockMaxDeltaPerMs = 1000;
constexpr float kBaseClockRounding = 0.005f;

constexpr uint32_t kImpsCapacityOnly = sizeof(wire::ImpsCapacity);
// The MP configuration table starts with a 44-byte header whose u16 at offset 4 is the
// length of the base table, header included; its reader walks the entries up to that length.
constexpr uint32_t kMpHeaderSize = 44;
constexpr size_t kMpBaseLengthOffset = 4;

// Whether the table read into a buffer of `size` bytes lies wholly inside it.
bool MpTableFits(const uint8_t* table, uint32_t size) {
    if (size < kMpHeaderSize) {
        return false;
    }
    uint16_t baseLength = 0;
    memcpy(&baseLength, table + kMpBaseLengthOffset, sizeof(baseLength));
    return baseLength <= size;
}

}  // namespace

CKernelMode::CKernelMode() {
    m_bEmulated = IsEmulated();
    m_pDriverLock = new CPUIDMutex("ArdentisDriver", false);
    m_ulBaseClk = 0;
    m_bDriverPresent = IsDevicePresent();
    if (m_bDriverPresent) {
        m_bDriverVersionSupported = GetDriverVersion() > kNewestUnsupportedVersion;
    }
}

CKernelMode::~CKernelMode() {
    delete m_pDriverLock;
}

bool CKernelMode::Cpuid(uint32_t /*cpuIndex*/, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
    if (regs == nullptr) {
        return false;
    }
    regs->eax = leaf;
    regs->ecx = subleaf;
    if (!ardentis::ExecuteCpuid(leaf, subleaf, regs)) {
        return false;
    }
    return (regs->eax | regs->ebx | regs->ecx | regs->edx) != 0;
}

bool CKernelMode::IsCpuidSupported() {
    CpuRegisters regs;
    return ardentis::ExecuteCpuid(0, 0, &regs) && regs.eax != 0;
}

bool CKernelMode::ReadMsr(uint32_t /*cpuIndex*/, CpuRegisters* regs) {
    if (regs == nullptr || !IsDevicePresent()) {
        return false;
    }
    wire::MsrReadRecord record{regs->ecx, 0};
    if (!SendDriverRequest(PELMIX_IOCTL_READ_MSR, &record)) {
        return false;
    }
    // The reply overwrites the record with {low half, high half}.
    regs->eax = record.index;
    regs->edx = record.zero;
    return true;
}

bool CKernelMode::WriteMsr(uint32_t /*cpuIndex*/, CpuRegisters* regs) {
    if (regs == nullptr || !IsDevicePresent()) {
        return false;
    }
    wire::MsrWriteRecord record{regs->ecx, regs->eax, regs->edx};
    return SendDriverRequest(PELMIX_IOCTL_WRITE_MSR, &record);
}

bool CKernelMode::ReadPciConfig(PciConfigRequest* request) {
    if (request == nullptr) {
        return false;
    }
    request->valid = false;
    if (!IsDevicePresent()) {
        return false;
    }
    wire::PciRegisterRecord record{request->bus, request->device, request->function, request->offset};
    if (!SendDriverRequest(PELMIX_IOCTL_READ_PCI, &record)) {
        return false;
    }
    uint32_t value = 0;
    memcpy(&value, &record, sizeof(value));
    request->value = value;
    request->valid = true;
    return true;
}

bool CKernelMode::WritePciConfig(PciConfigRequest* request) {
    if (request == nullptr || !IsDevicePresent()) {
        return false;
    }
    wire::PciWriteRecord record{request->bus, request->device, request->function, request->offset,
                                request->value};
    return SendDriverRequest(PELMIX_IOCTL_WRITE_PCI, &record);
}

bool CKernelMode::ReadPciDeviceState(PciAddress* address, uint32_t* state) {
    if (address == nullptr || !IsDevicePresent()) {
        return false;
    }
    wire::PciRegisterRecord record{address->bus, address->device, address->function, 0};
    if (!SendDriverRequest(PELMIX_IOCTL_PCI_EXISTS, &record)) {
        return false;
    }
    memcpy(state, &record, sizeof(*state));
    return true;
}

bool CKernelMode::PciDeviceExists(PciAddress* address) {
    uint32_t state = kPciStateAbsent;
    return ReadPciDeviceState(address, &state) && state != kPciStateAbsent;
}

bool CKernelMode::PciDeviceExistsStrict(PciAddress* address) {
    uint32_t state = kPciStateAbsent;
    return ReadPciDeviceState(address, &state) && state != kPciStateAbsent && state != kPciStateNotUsable;
}

bool CKernelMode::ReadPciDeviceRegisters(PCIDevices* device) {
    static_assert(sizeof(device->registers) == wire::kPciImageSize);
    if (device == nullptr || !IsDevicePresent()) {
        return false;
    }
    // The image carries the request in its first bytes and receives configuration space.
    memset(device->registers, 0, sizeof(device->registers));
    const wire::PciImageRecord record{device->bus, device->device, device->function};
    memcpy(device->registers, &record, sizeof(record));
    if (!SendDriverRequest(PELMIX_IOCTL_PCI_DEVICE_REGISTERS, device->registers)) {
        return false;
    }
    uint32_t probe = 0;
    memcpy(&probe, device->registers + kExtendedConfigProbe, sizeof(probe));
    device->registerSize = probe == kAllOnes ? kLegacyConfigSize : kExtendedConfigSize;
    return true;
}

bool CKernelMode::ReadAcpiTemperature(uint32_t /*cpuIndex*/, AcpiTemperature* out) {
    // This system has no ACPI thermal source.
    if (out != nullptr) {
        *out = AcpiTemperature{};
    }
    return false;
}

namespace {

TimerReading ReadTimer(uint32_t code) {
    TimerReading reading;
    if (!SendDriverRequest(code, &reading)) {
        return TimerReading{};
    }
    reading.valid = true;
    return reading;
}

}  // namespace

TimerReading CKernelMode::ReadPmTimer() {
    return ReadTimer(PELMIX_IOCTL_READ_PM_TIMER);
}

TimerReading CKernelMode::ReadHpetTimer() {
    return ReadTimer(PELMIX_IOCTL_READ_HPET);
}

uint32_t CKernelMode::MeasureBaseClockCount(uint32_t rate) {
    wire::WireWord record = rate;
    return SendDriverRequest(PELMIX_IOCTL_BASE_CLOCK, &record) ? record : 0;
}

float CKernelMode::GetBaseClock(uint32_t windowUs) {
    // The plausibility check divides by whole milliseconds of the window.
    if (windowUs < kMinimumBaseClockWindowUs) {
        return 0.0f;
    }
    HardwareLock apicTimer(LockKind::ApicClockMeasure);
    if (!apicTimer.Lock(kRequestLockTimeoutMs)) {
        return 0.0f;
    }
    const uint32_t rate = 1000000 / windowUs;
    const int32_t windowMs = static_cast<int32_t>(windowUs / 1000);
    uint32_t sample = 0;
    // A count stored by an earlier call was accepted; one taken here is only a reference
    // until a sample agrees with it.
    bool referenceTakenHere = false;
    for (int attempt = 0; attempt < kBaseClockAttempts; ++attempt) {
        if (m_ulBaseClk == 0) {
            m_ulBaseClk = MeasureBaseClockCount(rate);
            referenceTakenHere = true;
        }
        ardentis::Trace("m_ulBaseClk = %d", static_cast<int>(m_ulBaseClk));
        sample = MeasureBaseClockCount(rate);
        ardentis::Trace("ulBaseClk = %d", static_cast<int>(sample));
        const int32_t delta = static_cast<int32_t>(m_ulBaseClk - sample) / windowMs;
        ardentis::Trace("lDelta = %d", static_cast<int>(delta));
        if (delta > kBaseClockMaxDeltaPerMs || delta < -kBaseClockMaxDeltaPerMs || sample == 0) {
            sample = 0;
            continue;
        }
        break;
    }
    float result = 0.0f;
    if (sample != 0) {
        result = kBaseClockRounding + static_cast<float>(sample) / static_cast<float>(windowUs);
        m_ulBaseClk = sample;
    } else if (referenceTakenHere) {
        // No sample agreed with it: an outlier kept as the reference would turn every later
        // measurement down, so the next call takes a new one.
        m_ulBaseClk = 0;
    }
    ardentis::Trace("ulBaseClk = %d", static_cast<int>(sample));
    ardentis::Trace("fBaseClk = %f", static_cast<double>(result));
    return result;
}

bool CKernelMode::IsDriverLoaded() {
    return m_bDriverPresent;
}

bool CKernelMode::IsDriverVersionSupported() {
    return m_bDriverVersionSupported;
}

bool CKernelMode::IsEmulated() {
    return false;
}

uint32_t CKernelMode::GetDriverVersion() {
    wire::WireWord version = 0;
    return SendDriverRequest(PELMIX_IOCTL_DRIVER_VERSION, &version) ? version : 0;
}

uint8_t* CKernelMode::ReadImps() {
    wire::ImpsCapacity needed = 0;
    // The size query answers the size needed also when it reports failure.
    SendDriverRequest(PELMIX_IOCTL_READ_IMPS, &needed);
    if (needed <= kImpsCapacityOnly) {
        return nullptr;
    }
    auto* table = new (std::nothrow) uint8_t[needed];
    if (table == nullptr) {
        return nullptr;
    }
    memcpy(table, &needed, sizeof(needed));
    // The buffer goes out without its size: a table that claims more than the driver sized
    // it for would be read past its end.
    if (!SendDriverRequest(PELMIX_IOCTL_READ_IMPS, table) || !MpTableFits(table, needed)) {
        delete[] table;
        return nullptr;
    }
    return table;
}

bool CKernelMode::IntelInitAltFrequencyCounter() {
    return SendDriverRequest(PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, nullptr);
}

bool CKernelMode::IntelSetLimitMaxCpuid(bool limit) {
    wire::WireWord record = limit ? 1 : 0;
    return SendDriverRequest(PELMIX_IOCTL_LIMIT_MAX_CPUID, &record);
}

bool CKernelMode::IntelReadOcMailbox(uint8_t command, uint8_t param1, uint8_t param2, uint64_t* out) {
    if (out == nullptr) {
        return false;
    }
    HardwareLock mailbox(LockKind::IntelOcMailbox);
    if (!mailbox.Lock(kRequestLockTimeoutMs)) {
        return false;
    }
    wire::OcMailboxRecord record{command, param1, param2, {}};
    if (!SendDriverRequest(PELMIX_IOCTL_OC_MAILBOX, &record)) {
        return false;
    }
    memcpy(out, &record, sizeof(*out));
    return true;
}

bool CKernelMode::IntelReadMchbar(uint32_t offset, void* buffer, uint32_t size) {
    if (buffer == nullptr) {
        return false;
    }
    HardwareLock pci(LockKind::AccessPci);
    if (!pci.Lock(kRequestLockTimeoutMs)) {
        return false;
    }
    // The request record occupies the first 8 bytes; a smaller read goes through a scratch
    // record so that the caller's buffer is written only within size bytes.
    const wire::MchbarRecord record{offset, size};
    if (size < sizeof(record)) {
        uint8_t scratch[sizeof(record)];
        memcpy(scratch, &record, sizeof(record));
        if (!SendDriverRequest(PELMIX_IOCTL_READ_MCHBAR, scratch)) {
            return false;
        }
        memcpy(buffer, scratch, size);
        return true;
    }
    memcpy(buffer, &record, sizeof(record));
    return SendDriverRequest(PELMIX_IOCTL_READ_MCHBAR, buffer);
}
