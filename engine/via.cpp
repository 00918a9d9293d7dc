/*
 * Keeps one register record and one derived state per logical thread, allocated together by
 * AllocateThreadRecords and indexed by thread. Every per-thread query checks IsValidThread first,
 * so an index beyond the topology count or the allocated count gets a neutral zero, false, empty
 * or null answer. Refreshes go through RunHardwarePass: RefreshBlocking runs a full pass and
 * Refresh runs a light one. ComputeDerivedStates hands its work to ComputeThreadStates.
 * Temperature, limit and validity readings choose between the thread's own sensor register and the
 * ACPI fallback by signature.
 */
#include "engine/via.h"

#include "engine/thread_record_arrays.h"
#include "engine/via_registers.h"
#include "engine/via_thermal.h"
#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"

#include <new>

using namespace ardentis::via;

namespace {

// Old VIA platforms keep their devices on the first buses.
constexpr int kPciScanLimit = 512;

}  // namespace

// The kernel interface is passed on to CArdentis. The default constructor delegates here with the
// process-wide kernel mode.
CVIA::CVIA(IKernelMode* kernel) : CArdentis(kernel) {}

CVIA::CVIA() : CVIA(ardentis::ProcessKernelMode()) {}

// Both arrays are released and recordCount_ is zeroed, so any index check made during the rest of
// teardown fails. threadIndex is released here as well.
CVIA::~CVIA() {
    records.reset();
    states.reset();
    recordCount_ = 0;
    threadIndex.reset();
}

bool CVIA::UseMpTableForTopology() { return true; }

// recordCount_ changes only on success. A count of zero or less leaves the arrays and the count as
// they were. A failed allocation empties both arrays, which IsValidThread catches through its null
// check.
bool CVIA::AllocateThreadRecords(int count) {
    if (!AllocateThreadRecordArrays(count, records, states)) {
        return false;
    }
    recordCount_ = count;
    return true;
}

// Runs over recordCount_, the number of allocated records, not the topology's thread count.
void CVIA::RegisterThreadSlots() {
    for (int i = 0; i < recordCount_; ++i) {
        records[i].RegisterSlots();
    }
}

// VIA processors have no sample triples, so there is never a list to hand back.
CDynamicList<GPRegInfo>* CVIA::GetTripleSampleList(int) { return nullptr; }

void CVIA::ComputeDerivedStates() { ComputeThreadStates(); }

// A full pass reads identification and every register, a light pass the performance status
// and the temperature; VIA processors have no sample triples.
void CVIA::RefreshBlocking(bool) { RunHardwarePass(true, false); }

void CVIA::Refresh() { RunHardwarePass(false, false); }

bool CVIA::IsValidThread(int index) {
    // Records exist only once Initialize allocated them; before that (or after it failed)
    // no index is valid, whatever the topology counted.
    return index >= 0 && index < GetThreadCount() && index < recordCount_ && records != nullptr;
}

CDynamicList<GPRegInfo>* CVIA::GetThreadRegisterList(int index) {
    return IsValidThread(index) ? &records[index].registerList : nullptr;
}

const ViaThreadRecord* CVIA::GetRecord(int index) { return IsValidThread(index) ? &records[index] : nullptr; }

const ViaThreadState* CVIA::GetState(int index) { return IsValidThread(index) ? &states[index] : nullptr; }

bool CVIA::HasViaSensor(int index) { return IsValidThread(index) && records[index].signature > 0x69F; }

// These fixed answers ignore the index: CPUID is always reported as supported, the other
// capabilities are reported as absent, and the PCI scan stops at kPciScanLimit.
bool CVIA::IsCpuidSupported(int) { return true; }
bool CVIA::IsReservedFlag(int) { return false; }
bool CVIA::IsPowerReadingSupported(int) { return false; }
bool CVIA::HasVoltageRegister(int) { return false; }
bool CVIA::HasDigitalThermalSensor(int) { return false; }
uint8_t CVIA::GetTurboAvailable(int) { return 0; }
bool CVIA::IsThrottling(int) { return false; }
uint32_t CVIA::GetCoreRatioState(int) { return 0; }
float CVIA::GetPackagePower(int, uint32_t) { return 0.0f; }
float CVIA::GetTdp(int) { return 0.0f; }
int CVIA::GetPciScanLimit() { return kPciScanLimit; }

// Offsets pair with thread indices by position. Entries past the valid threads are ignored, and
// threads past the end of the vector keep their earlier offset. For example, offsets {2, -1} with
// four threads change threads 0 and 1 only.
void CVIA::ApplyTemperatureOffsets(const std::vector<int>& offsets) {
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int index = static_cast<int>(i);
        if (IsValidThread(index)) {
            states[index].temperatureOffset = offsets[i];
        }
    }
}

// The source is chosen by HasViaSensor: either the sensor register's low half converted by
// CelsiusFromTemperatureRegister, or the ACPI reading. The offset is added after conversion, so a
// reading of 45 with an offset of 2 yields 47.0.
float CVIA::GetTemperature(int index) {
    if (!IsValidThread(index)) {
        return 0.0f;
    }
    const ViaThreadRecord& r = records[index];
    const int celsius = HasViaSensor(index) ? static_cast<int>(CelsiusFromTemperatureRegister(r.temperatureMsr.eax))
                                            : AcpiCelsius(r.acpiTemperature);
    return static_cast<float>(celsius + states[index].temperatureOffset);
}

// Only the ACPI source carries a limit. Threads with their own sensor and invalid indices get 0.
int CVIA::GetTjMax(int index) {
    if (!IsValidThread(index) || HasViaSensor(index)) {
        return 0;
    }
    return AcpiLimitCelsius(records[index].acpiTemperature);
}

// Follows the same source choice as GetTemperature: the sensor slot must hold a value, or else the
// ACPI reading must be flagged valid.
bool CVIA::IsThermalReadingValid(int index) {
    if (!IsValidThread(index)) {
        return false;
    }
    if (HasViaSensor(index)) {
        return SlotHasValue(records[index].temperatureMsr);
    }
    return records[index].acpiTemperature.valid;
}

// A thread is critical when the ACPI limit is 1 or more and the current ACPI temperature has
// reached it. With a limit of 90, a reading of 90 is critical and 89 is not. A limit of 0 never
// counts, and threads with their own sensor are never critical here.
bool CVIA::IsCritical(int index) {
    if (!IsValidThread(index) || HasViaSensor(index)) {
        return false;
    }
    const AcpiTemperature& acpi = records[index].acpiTemperature;
    const int limit = AcpiLimitCelsius(acpi);
    return limit >= 1 && limit <= AcpiCelsius(acpi);
}

namespace {

// The voltage rules of the processor class, applied to one VID register half.
float VoltsOf(uint32_t signature, uint32_t vid) {
    // The signature picks the conversion: above 0x6EF the Nano rule applies, from kSigC7Model10 up
    // the C7 rule applies, and anything older gets 0.
    if (signature > 0x6EF) {
        return NanoVoltsFromVid(vid);
    }
    if (signature >= kSigC7Model10) {
        return C7VoltsFromVid(vid);
    }
    return 0.0f;
}

}  // namespace

// The current voltage uses the low half of the performance status and GetDefaultVoltage uses the
// high half. Both go through VoltsOf.
float CVIA::GetVoltage(int index) {
    return IsValidThread(index) ? VoltsOf(records[index].signature, records[index].perfStatus.eax) : 0.0f;
}

float CVIA::GetDefaultVoltage(int index) {
    return IsValidThread(index) ? VoltsOf(records[index].signature, records[index].perfStatus.edx) : 0.0f;
}

// threadLoad may hold fewer entries than there are valid threads. Such indices, like invalid ones,
// get -1 instead of a load.
int64_t CVIA::GetThreadLoad(int index) {
    if (!IsValidThread(index) || static_cast<size_t>(index) >= threadLoad.size()) {
        return -1;
    }
    return threadLoad[static_cast<size_t>(index)];
}

uint32_t CVIA::GetCpuidSignature(int index) { return IsValidThread(index) ? records[index].signatureRaw : 0; }

uint32_t CVIA::GetFamilyModel(int index) { return IsValidThread(index) ? records[index].signature : 0; }

uint32_t CVIA::GetBrandIndex(int index) {
    // The brand index is the low byte of CPUID leaf 1 ebx.
    return IsValidThread(index) ? BitField{7, 0}.Of(records[index].cpuid1.ebx) : 0;
}

// Packs the basic feature bytes into a mask in which byte i being nonzero sets bit i. Bytes {1, 0,
// 1} give 0b101 = 5.
uint32_t CVIA::GetFeatureFlags(int index) {
    if (!IsValidThread(index)) {
        return 0;
    }
    uint32_t flags = 0;
    const ViaFeatureBits& bits = states[index].featureBits;
    for (size_t i = 0; i < sizeof(bits.basic); ++i) {
        flags |= static_cast<uint32_t>(bits.basic[i] != 0) << i;
    }
    return flags;
}

uint32_t CVIA::GetExtendedFeatureFlags(int) { return 0; }
