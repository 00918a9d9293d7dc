// CIntel's platform devices and CPUID limit: the host bridge and uncore devices on the PCI
// bus, the overclocking mailbox and the CPUID maximum-leaf limit.
#include "engine/intel.h"

#include "engine/intel_msr.h"
#include "platform/cpuid_mutex.h"
#include "platform/kernel_mode.h"

using namespace ardentis::intel;

namespace {

// The mailbox's status byte sits above the 32-bit data in the 64-bit answer.
constexpr unsigned kOcMailboxStatusShift = 32;

}  // namespace

// Returns 0 without an enumerator, cores or records, or when no device is found; otherwise the
// count of packages given a QPI non-core device.
uint32_t CIntel::ScanUncoreDevices() {
    const int coresPerPackage = GetCoresPerPackage();
    if (!pciEnumerator_ || coresPerPackage <= 0 || recordCount_ <= 0) {
        return 0;
    }
    const std::vector<PciFunctionIdentity> devices =
        pciEnumerator_(kernel, static_cast<uint32_t>(GetPciScanLimit()));
    if (devices.empty()) {
        return 0;
    }
    // The first device in scan order is taken as the host bridge and recorded for the first
    // package's cores only.
    const PciFunctionIdentity& hostBridge = devices.front();
    for (int i = 0; i < coresPerPackage && i < recordCount_; ++i) {
        states[i].hostBridgeDevice = static_cast<uint16_t>(hostBridge.deviceId);
        states[i].hostBridgeRevision = static_cast<uint8_t>(hostBridge.revisionId);
    }
    // Each device found is handed to the next package's cores; devices beyond the machine's
    // threads have no record to go to.
    int uncoreCounter = 0;
    int secondCounter = 0;
    for (const PciFunctionIdentity& device : devices) {
        if (device.vendorId != kPciVendorIntel) {
            continue;
        }
        // QPI non-core devices and devices of the second class advance separate counters, so each
        // kind is handed out by package: the first match to threads 0 to coresPerPackage-1, the
        // next to the following block.
        if (device.deviceId == kPciDeviceQpiNonCoreA || device.deviceId == kPciDeviceQpiNonCoreB) {
            for (int i = uncoreCounter; i < uncoreCounter + coresPerPackage && i < recordCount_; ++i) {
                PciConfigRequest& target = records[i].uncoreDevice;
                target.bus = device.bus;
                target.device = device.device;
                target.function = device.function;
                target.valid = true;
            }
            uncoreCounter += coresPerPackage;
        } else if (device.classCode == kUncoreSecondDeviceClass) {
            for (int i = secondCounter; i < secondCounter + coresPerPackage && i < recordCount_; ++i) {
                UncoreDeviceAddress& target = records[i].uncoreDevice2;
                target.address = PciAddress{device.bus, device.device, device.function};
                target.valid = true;
            }
            secondCounter += coresPerPackage;
        }
    }
    // Two QPI devices with 4 cores per package advance the counter to 8, giving 2.
    return static_cast<uint32_t>(uncoreCounter / coresPerPackage);
}

uint32_t CIntel::GetUncoreDeviceCount() {
    // A scan that finds nothing leaves 0 cached, so the next call scans again.
    if (uncoreDeviceCount == 0) {
        uncoreDeviceCount = ScanUncoreDevices();
    }
    return uncoreDeviceCount;
}

bool CIntel::IsCpuidLimited(int index) {
    CpuRegisters leaf0;
    // False if CPUID fails or leaf 0 reports a maximum leaf above the limited value.
    return Cpuid(index, &leaf0, kLeafVendor, 0) && leaf0.eax <= kLimitedCpuidMaxLeaf;
}

bool CIntel::SetCpuidLimit(int, bool limit) {
    // The kernel call runs only while hardwareLock is held, and the lock is released whether or
    // not the call succeeds; the index argument is not used.
    if (kernel == nullptr || hardwareLock == nullptr || !hardwareLock->Lock(-1)) {
        return false;
    }
    const bool done = kernel->IntelSetLimitMaxCpuid(limit);
    hardwareLock->Unlock();
    return done;
}

bool CIntel::ReadOcMailbox(uint8_t command, uint8_t param1, uint8_t param2, uint32_t* data, uint8_t* status) {
    uint64_t answer = 0;
    if (kernel == nullptr || !kernel->IntelReadOcMailbox(command, param1, param2, &answer)) {
        return false;
    }
    // data and status are optional; only the non-null ones are written, and only after a
    // successful read.
    if (data != nullptr) {
        *data = static_cast<uint32_t>(answer);
    }
    if (status != nullptr) {
        *status = static_cast<uint8_t>(answer >> kOcMailboxStatusShift);
    }
    return true;
}
