/*
 * Finds PCI functions through the kernel-mode client, keeps each one as a heap-allocated
 * PCIDevices record in devices, and can name them from a description file. Scan runs Enumerate
 * under the "CPUIDSDK" mutex and then the Access_PCI hardware lock, reading the ID, class,
 * subsystem and header dwords of each function. DescribeFrom then loads vendor descriptions only
 * for IDs not already read and fills in each new record's names and class name. Vendors whose
 * entries have matched are also kept in recentVendors and are searched before the full vendors
 * list. Records are only appended, so each Scan adds to the list, and each Scan describes only the
 * records it added.
 */
#include "diagnostics/pci_device_list.h"

#include "diagnostics/description_file.h"
#include "diagnostics/description_text.h"
#include "diagnostics/pci_class_names.h"
#include "diagnostics/pci_config_registers.h"
#include "platform/cpuid_mutex.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_mode.h"

namespace {

using namespace ardentis::pci;

// The number of buses scanned is scanLimit / 32 by integer division: 256 gives buses 0..7, 100
// gives 3, and anything below 32 scans no bus.
constexpr uint32_t kScanLimitPerBus = 32;  // the scan limit counts 32 per bus
constexpr const char* kListLockName = "CPUIDSDK";
constexpr int kWaitWithoutLimit = -1;

// The configuration dword at offset; 0 when the read fails, so a failed read never lends its
// fields the value of another register.
uint32_t ReadConfigDword(IKernelMode* kernel, uint32_t bus, uint32_t device, uint32_t function,
                         uint32_t offset) {
    PciConfigRequest request;
    request.bus = bus;
    request.device = device;
    request.function = function;
    request.offset = offset;
    return kernel->ReadPciConfig(&request) ? request.value : 0;
}

// The old text is freed before it is replaced, so describing a record again does not leak; a null
// text leaves the field null.
void ReplaceText(char*& target, const char* text) {
    ardentis::FreeText(target);
    target = text != nullptr ? ardentis::CopyText(text) : nullptr;
}

// The fields are set to null after being freed, so a later FreeNames or ReplaceText on the same
// record (in Describe or the destructor) does not free them a second time.
void FreeNames(PCIDevices* record) {
    ardentis::FreeText(record->vendorName);
    ardentis::FreeText(record->deviceName);
    ardentis::FreeText(record->subSystemVendorName);
    record->vendorName = nullptr;
    record->deviceName = nullptr;
    record->subSystemVendorName = nullptr;
}

// Selects the client's strict or non-strict existence check; Enumerate uses the non-strict one for
// the bus probe at device 0, function 0 and the strict one for devices and functions.
bool PresentAt(IKernelMode* kernel, uint32_t bus, uint32_t device, uint32_t function, bool strict) {
    PciAddress address;
    address.bus = bus;
    address.device = device;
    address.function = function;
    return strict ? kernel->PciDeviceExistsStrict(&address) : kernel->PciDeviceExists(&address);
}

}  // namespace

PciDeviceList::PciDeviceList(uint32_t scanLimit, bool loadDescriptions, IKernelMode* kernel,
                             const std::string& descriptionPath)
    : kernel(kernel), scanLimit(scanLimit), describeFromFile(loadDescriptions), descriptionPath(descriptionPath) {
    lock = new CPUIDMutex(kListLockName, false);
}

// The owned name copies of every record are freed first, then the records; the lock is deleted
// after that.
PciDeviceList::~PciDeviceList() {
    for (devices.MoveFirst(); devices.IsValid(); devices.MoveNext()) FreeNames(devices.Current());
    devices.Clear();
    delete lock;
    recentVendors.Clear();
    vendors.Clear();
}

// The set is taken by value so that IDs already in vendorIdsRead can be erased from it. With
// {0x10, 0x20} already read, a call with {0x20, 0x30} loads only 0x30. An ID is recorded as read
// even when the file has no entry for it, so it is not looked up again. When describeFromFile is
// false nothing is loaded and vendors stays as it is.
void PciDeviceList::ReadDescriptionsOf(std::set<uint32_t> vendorIds) {
    if (!describeFromFile) return;
    for (uint32_t id : vendorIdsRead) vendorIds.erase(id);
    if (vendorIds.empty()) return;
    // Only vendors of the same ID compete for a record, and they come in one read, in file
    // order: the names are those the whole file would give.
    ardentis::LoadDescriptionFile(descriptionPath, vendors, vendorIds);
    vendorIdsRead.insert(vendorIds.begin(), vendorIds.end());
}

// Out-of-range indices, negative ones included, give null rather than reaching the list.
PCIDevices* PciDeviceList::GetDevice(int index) {
    if (index < 0 || index >= devices.GetCount()) return nullptr;
    return devices.GetAt(index);
}

// The count taken before enumeration marks where this scan's records begin, so DescribeFrom leaves
// earlier records untouched. A false return means a lock or the client was unavailable and nothing
// was described.
bool PciDeviceList::Scan(bool describe) {
    const int first = devices.GetCount();
    if (!Enumerate(describe)) return false;
    if (describe) DescribeFrom(first);
    return true;
}

// When the hardware lock fails, the mutex that was already taken is released before returning
// false, so no lock stays held.
bool PciDeviceList::Enumerate(bool readImages) {
    if (kernel == nullptr || lock == nullptr || !lock->Lock(kWaitWithoutLimit)) return false;
    HardwareLock pciLock(LockKind::AccessPci, kWaitWithoutLimit);
    if (!pciLock.IsLocked()) {
        lock->Unlock();
        return false;
    }

    const uint32_t buses = scanLimit / kScanLimitPerBus;
    for (uint32_t bus = 0; bus < buses; ++bus) {
        // A bus is skipped as a whole when nothing answers at device 0, function 0.
        if (!PresentAt(kernel, bus, 0, 0, false)) continue;
        for (uint32_t device = 0; device < kDevicesPerBus; ++device) {
            if (!PresentAt(kernel, bus, device, 0, true)) continue;
            for (uint32_t function = 0; function < kFunctionsPerDevice; ++function) {
                // Function 0 was already checked by the device test just above, so only functions
                // 1..7 are probed here.
                if (function > 0 && !PresentAt(kernel, bus, device, function, true)) continue;
                uint32_t header = 0;
                ScanFunction(bus, device, function, readImages, &header);
                // When function 0's header lacks the multi-function bit, functions 1..7 are not
                // probed. A failed header read yields 0, so such a device is treated as
                // single-function.
                if (function == 0 && (header & HEADER_MULTI_FUNCTION) == 0) break;
            }
        }
    }

    // "CPUIDSDK" goes first; the "Access_PCI" guard releases on return.
    lock->Unlock();
    return true;
}

// The vendor and subsystem-vendor IDs of all new records are gathered into one set, so the
// description file is read once for the whole batch; each Describe after that finds its IDs
// already read.
void PciDeviceList::DescribeFrom(int first) {
    std::set<uint32_t> vendorIds;
    for (int i = first; i < devices.GetCount(); ++i) {
        vendorIds.insert(devices.GetAt(i)->vendorId);
        vendorIds.insert(devices.GetAt(i)->subSystemVendorId);
    }
    ReadDescriptionsOf(vendorIds);
    for (int i = first; i < devices.GetCount(); ++i) Describe(devices.GetAt(i));
}

// Each field comes from its own configuration dword, and a failed read leaves that dword's fields
// at 0. The header dword goes back through the out parameter for the multi-function test, and
// readImage asks the client to fill the record's register image.
void PciDeviceList::ScanFunction(uint32_t bus, uint32_t device, uint32_t function, bool readImage,
                                 uint32_t* header) {
    auto* record = new PCIDevices();
    record->bus = bus;
    record->device = device;
    record->function = function;
    record->className = unknownText;

    uint32_t id = ReadConfigDword(kernel, bus, device, function, REG_ID);
    record->vendorId = id & ID_VENDOR_MASK;
    record->deviceId = id >> ID_DEVICE_SHIFT;

    uint32_t classDword = ReadConfigDword(kernel, bus, device, function, REG_CLASS);
    record->revisionId = classDword & CLASS_REVISION_MASK;
    record->progInterface = (classDword >> CLASS_PROG_IF_SHIFT) & CLASS_BYTE_MASK;
    record->subClassCode = (classDword >> CLASS_SUBCLASS_SHIFT) & CLASS_BYTE_MASK;
    record->classCode = (classDword >> CLASS_CODE_SHIFT) & CLASS_BYTE_MASK;

    uint32_t subsystem = ReadConfigDword(kernel, bus, device, function, REG_SUBSYSTEM);
    record->subSystemVendorId = subsystem & SUBSYSTEM_VENDOR_MASK;
    record->subSystemDeviceId = subsystem >> SUBSYSTEM_DEVICE_SHIFT;

    if (readImage) kernel->ReadPciDeviceRegisters(record);

    *header = ReadConfigDword(kernel, bus, device, function, REG_HEADER);
    devices.Add(record, true);
}

// The names are cleared first, so a record that finds no match ends with null names. recentVendors
// is searched before the full list, and a vendor that matches in the full list is added to
// recentVendors, so later functions of that vendor find it sooner. className is always taken again
// from the class table.
void PciDeviceList::Describe(PCIDevices* record) {
    if (record == nullptr) return;
    FreeNames(record);
    ReadDescriptionsOf({record->vendorId, record->subSystemVendorId});

    bool matched = false;
    for (recentVendors.MoveFirst(); recentVendors.IsValid() && !matched; recentVendors.MoveNext()) {
        matched = MatchDevice(recentVendors.Current(), record);
    }
    for (vendors.MoveFirst(); vendors.IsValid() && !matched; vendors.MoveNext()) {
        if (MatchDevice(vendors.Current(), record)) {
            recentVendors.Add(vendors.Current(), false);
            matched = true;
        }
    }

    DescribeSubsystemVendor(record);
    record->className = ardentis::PciClassName(record->classCode, record->subClassCode, record->progInterface);
}

// All of recentVendors is walked and the last entry with the matching ID wins; only if none is
// found is the full list searched, where the first match is taken and added to recentVendors. With
// no match, subSystemVendorName stays null.
void PciDeviceList::DescribeSubsystemVendor(PCIDevices* record) {
    CVendorDescription* vendor = nullptr;
    for (recentVendors.MoveFirst(); recentVendors.IsValid(); recentVendors.MoveNext()) {
        if (recentVendors.Current()->GetRecord()->id == record->subSystemVendorId) vendor = recentVendors.Current();
    }
    if (vendor == nullptr) {
        for (vendors.MoveFirst(); vendors.IsValid(); vendors.MoveNext()) {
            if (vendors.Current()->GetRecord()->id == record->subSystemVendorId) {
                vendor = vendors.Current();
                recentVendors.Add(vendor, false);
                break;
            }
        }
    }
    if (vendor != nullptr) ReplaceText(record->subSystemVendorName, vendor->GetRecord()->text);
}

// The vendor's device entries are walked in order. The first entry with the device ID becomes the
// candidate, and each following entry with the same ID replaces it when its revision and subsystem
// are 0 (any) or equal; the walk stops at the first entry with another ID. With entries [0x1234,
// 0x1234 rev 2, 0x1234 subsystem 0xABCD5678] and a record of revision 2 with subsystem 0x11112222,
// the rev 2 entry names it. The vendor name is set only when a device entry matches.
bool PciDeviceList::MatchDevice(CVendorDescription* vendor, PCIDevices* record) {
    if (vendor == nullptr || record == nullptr || vendor->GetRecord()->id != record->vendorId) return false;

    const uint32_t revision = record->revisionId & CLASS_REVISION_MASK;
    // The subsystem device ID goes into the high half and the subsystem vendor ID into the low
    // half, so device 0xABCD with vendor 0x5678 gives 0xABCD5678, the form the description entries
    // are compared in.
    const uint32_t subsystem = record->subSystemDeviceId << SUBSYSTEM_DEVICE_SHIFT | record->subSystemVendorId;
    CDynamicList<CDeviceDescription>& entries = vendor->Devices();
    DeviceDescriptionRecord* candidate = nullptr;
    for (entries.MoveFirst(); entries.IsValid(); entries.MoveNext()) {
        DeviceDescriptionRecord* entry = entries.Current()->GetRecord();
        if (candidate == nullptr) {
            // The first entry of the device names it unless a more particular one follows.
            if (entry->id == record->deviceId) candidate = entry;
            continue;
        }
        if (entry->id != record->deviceId) break;
        bool revisionFits = entry->revision == 0 || entry->revision == revision;
        bool subsystemFits = entry->subsystem == 0 || entry->subsystem == subsystem;
        if (revisionFits && subsystemFits) candidate = entry;
    }
    if (candidate == nullptr) return false;

    ReplaceText(record->deviceName, candidate->text);
    ReplaceText(record->vendorName, vendor->GetRecord()->text);
    return true;
}
