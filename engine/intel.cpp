/*
 * Keeps one IntelThreadRecord of readings and one IntelThreadState of derived values per logical
 * thread, in two arrays that AllocateThreadRecords creates and recordCount_ sizes. Every
 * per-thread query first passes IsValidThread; for a bad index it returns a neutral value such as
 * 0, false, null or -1. Refresh and RefreshBlocking both reach RunHardwarePass through RunPass and
 * differ only in the full and triple-sampling flags. After the first pass, AfterFirstPass may
 * start the clock manager. Temperature, throttling and critical state come from the first
 * thermal-status slot when the thread has a digital sensor, and from the ACPI reading otherwise.
 */
#include "engine/intel.h"

#include "engine/intel_model.h"
#include "engine/intel_msr.h"
#include "engine/intel_thermal.h"
#include "engine/thread_record_arrays.h"
#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"

#include <new>

using namespace ardentis::intel;

// The PCI enumeration defaults to EnumeratePciFunctions, and SetPciEnumerator can replace it
// before ScanUncoreDevices runs.
CIntel::CIntel(IKernelMode* kernel) : CArdentis(kernel), pciEnumerator_(EnumeratePciFunctions) {
    supportsEffectiveClock = true;
}

// Delegates to the kernel-taking constructor, passing the process-wide kernel-mode client.
CIntel::CIntel() : CIntel(ardentis::ProcessKernelMode()) {}

CIntel::~CIntel() {
    // Stop is requested before the join, and the join comes before the arrays are released, so the
    // manager thread has ended before records and states go away. Setting recordCount_ to 0 then
    // makes IsValidThread reject every index.
    stopRequested.Request();
    if (clockManager.joinable()) {
        clockManager.join();
    }
    records.reset();
    states.reset();
    recordCount_ = 0;
    threadIndex.reset();
}

bool CIntel::UseMpTableForTopology() {
    CpuRegisters leaf1;
    // If CPUID leaf 1 cannot be read, topology falls back to the MP table.
    if (!Cpuid(0, &leaf1, kLeafFeatures, 0)) {
        return true;
    }
    // eax is compared whole, stepping included: 0x6D8 or 0xF29 gives true, while 0x6E8 or 0x106A5
    // gives false.
    return leaf1.eax < 0x6E0 || (leaf1.eax >= 0xF00 && leaf1.eax <= 0xF3F);
}

bool CIntel::AllocateThreadRecords(int count) {
    if (!AllocateThreadRecordArrays(count, records, states)) {
        return false;
    }
    // recordCount_ changes only on success, so a failed allocation leaves IsValidThread's bound
    // where it was.
    recordCount_ = count;
    return true;
}

void CIntel::RegisterThreadSlots() {
    for (int i = 0; i < recordCount_; ++i) {
        records[i].RegisterSlots();
    }
}

CDynamicList<GPRegInfo>* CIntel::GetTripleSampleList(int index) {
    return IsValidThread(index) ? &records[index].tripleList : nullptr;
}

void CIntel::AfterFirstPass() {
    if (ShouldStartClockManager()) {
        StartClockManager();
    }
}

bool CIntel::ShouldStartClockManager() {
    // IsValidThread(0) is checked first. The family-model must then be above 0x6EF, and thread 0
    // must be neither an old Atom nor NetBurst.
    return IsValidThread(0) && FamilyModelOf(0) > 0x6EF && !IsOldAtom(0) && !IsNetBurst(0);
}

// Runs a full pass with optional triple sampling; Refresh below runs the light pass without it.
void CIntel::RefreshBlocking(bool tripleSampling) { RunPass(true, tripleSampling); }

void CIntel::Refresh() { RunPass(false, false); }

void CIntel::RunPass(bool full, bool tripleSampling) { RunHardwarePass(full, tripleSampling); }

// Both GetThreadCount and recordCount_ bound the index, so a topology count larger than the
// allocation still stays inside the arrays.
bool CIntel::IsValidThread(int index) {
    // Records exist only once Initialize allocated them; before that (or after it failed)
    // no index is valid, whatever the topology counted.
    return index >= 0 && index < GetThreadCount() && index < recordCount_ && records != nullptr;
}

CDynamicList<GPRegInfo>* CIntel::GetThreadRegisterList(int index) {
    return IsValidThread(index) ? &records[index].registerList : nullptr;
}

const IntelThreadRecord* CIntel::GetRecord(int index) { return IsValidThread(index) ? &records[index] : nullptr; }

const IntelThreadState* CIntel::GetState(int index) { return IsValidThread(index) ? &states[index] : nullptr; }

uint32_t CIntel::FamilyModelOf(int index) { return IsValidThread(index) ? records[index].familyModel : 0; }

bool CIntel::IsNetBurst(int index) { return IsValidThread(index) && IsNetBurstModel(FamilyModelOf(index)); }
bool CIntel::IsP6(int index) { return IsValidThread(index) && IsP6Model(FamilyModelOf(index)); }
bool CIntel::IsPentiumM(int index) { return IsValidThread(index) && IsPentiumMModel(FamilyModelOf(index)); }
bool CIntel::IsCore2(int index) { return IsValidThread(index) && IsCore2Model(FamilyModelOf(index)); }
bool CIntel::IsNehalem(int index) { return IsValidThread(index) && IsNehalemModel(FamilyModelOf(index)); }
bool CIntel::IsHaswell(int index) { return IsValidThread(index) && IsHaswellModel(FamilyModelOf(index)); }
bool CIntel::IsAtom(int index) { return IsValidThread(index) && IsAtomModel(FamilyModelOf(index)); }
bool CIntel::IsOldAtom(int index) { return IsValidThread(index) && IsOldAtomModel(FamilyModelOf(index)); }
bool CIntel::HasPerfStatusVoltage(int index) {
    return IsValidThread(index) && HasPerfStatusVoltageModel(FamilyModelOf(index));
}
bool CIntel::IsModernCore(int index) { return IsValidThread(index) && IsModernCoreModel(FamilyModelOf(index)); }
bool CIntel::HasDts(int index) {
    // Whether the thread has a digital sensor comes from the DTS bit of the CPUID leaf 6 eax kept
    // in the record.
    return IsValidThread(index) && BitSet(records[index].leaf6Eax, kPowerEaxDtsBit);
}

bool CIntel::IsCpuidSupported(int index) { return IsValidThread(index) && kernel != nullptr && kernel->IsCpuidSupported(); }
bool CIntel::IsReservedFlag(int) { return false; }
// Ignores index and answers only from whether the RAPL power-unit MSR can be read.
bool CIntel::IsPowerReadingSupported(int) { return MsrReadable(kMsrRaplPowerUnit); }
bool CIntel::HasVoltageRegister(int index) { return HasPerfStatusVoltage(index); }
bool CIntel::HasDigitalThermalSensor(int) { return true; }
// Returns 1 only for a valid thread whose state has ratioUnlocked set.
uint8_t CIntel::GetTurboAvailable(int index) { return IsValidThread(index) && states[index].ratioUnlocked ? 1 : 0; }

void CIntel::ApplyTemperatureOffsets(const std::vector<int>& offsets) {
    // offsets[i] goes to thread i. Entries beyond the valid threads are dropped, and threads
    // without an entry keep their current offset.
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int index = static_cast<int>(i);
        if (IsValidThread(index)) {
            states[index].temperatureOffset = offsets[i];
        }
    }
}

uint32_t CIntel::GetCoreRatioState(int) { return 0; }

float CIntel::GetTemperature(int index) {
    if (!IsValidThread(index)) {
        return 0.0f;
    }
    const IntelThreadRecord& r = records[index];
    const IntelThreadState& s = states[index];
    // Without a digital sensor, the ACPI temperature plus the thread's offset is reported.
    if (!HasDts(index)) {
        return static_cast<float>(AcpiCelsius(r.acpiTemperature) + s.temperatureOffset);
    }
    // An unread sensor has no distance to TjMax: reporting TjMax itself would be a false
    // temperature.
    if (!SlotHasValue(r.thermStatus[0])) {
        return 0.0f;
    }
    const uint32_t readout = ReadoutBelowTjMax(r.thermStatus[0]);
    // With no TjMax known, the distance below TjMax is returned unconverted.
    if (s.tjMax == 0) {
        return static_cast<float>(readout);
    }
    float celsius = CelsiusFromReadout(s.tjMax, readout, s.temperatureOffset);
    // A reading that is invalid but still reports critical gets 128 added to the converted value.
    if (!IsThermalReadingValid(index) && IsCritical(index)) {
        celsius += 128.0f;
    }
    return celsius;
}

int CIntel::GetTjMax(int index) { return IsValidThread(index) ? states[index].tjMax : 0; }

float CIntel::GetDefaultVoltage(int index) { return IsValidThread(index) ? states[index].defaultVoltage : 0.0f; }

bool CIntel::IsThermalReadingValid(int index) {
    if (!IsValidThread(index)) {
        return false;
    }
    if (HasDts(index)) {
        return ThermReadingValid(records[index].thermStatus[0]);
    }
    return records[index].acpiTemperature.valid;
}

bool CIntel::IsCritical(int index) {
    if (!IsValidThread(index)) {
        return false;
    }
    if (HasDts(index)) {
        return ThermStatusActive(records[index].thermStatus[0]);
    }
    const AcpiTemperature& acpi = records[index].acpiTemperature;
    // A limit of 0 or below turns the ACPI critical test off. Otherwise critical means at or above
    // the limit, e.g. 95 against a limit of 95.
    return AcpiLimitCelsius(acpi) > 0 && AcpiCelsius(acpi) >= AcpiLimitCelsius(acpi);
}

bool CIntel::IsThrottling(int index) {
    if (!IsValidThread(index)) {
        return false;
    }
    const GPRegInfo& thermStatus = records[index].thermStatus[0];
    // Without a reading the readout field is 0, which is no evidence of throttling.
    if (!SlotHasValue(thermStatus)) {
        return false;
    }
    const uint32_t offset = states[index].throttleOffset;
    // A throttleOffset of 0 turns the test off. With offset 10, a readout of 5 below TjMax counts
    // as throttling and a readout of 10 does not.
    return offset != 0 && ReadoutBelowTjMax(thermStatus) < offset;
}

int64_t CIntel::GetThreadLoad(int index) {
    // Also returns -1 when the last pass stored no load for this index.
    if (!IsValidThread(index) || static_cast<size_t>(index) >= threadLoad.size()) {
        return -1;
    }
    return threadLoad[static_cast<size_t>(index)];
}

int64_t CIntel::GetCoreLoad(int index) {
    if (!IsValidThread(index)) {
        return -1;
    }
    // The thread counts only if some core in coreMap lists a processor that maps back to index;
    // the value returned is then threadLoad at index.
    for (const auto& [first, threads] : coreMap) {
        for (const CThreadIndex::CThreadInfo& thread : threads) {
            if (IndexOfProcessor(thread.cpu) == index) {
                return threadLoad[static_cast<size_t>(index)];
            }
        }
    }
    return -1;
}

uint32_t CIntel::GetCpuidSignature(int index) { return IsValidThread(index) ? records[index].signatureRaw : 0; }
uint32_t CIntel::GetFamilyModel(int index) { return FamilyModelOf(index); }
uint32_t CIntel::GetBrandIndex(int index) { return IsValidThread(index) ? records[index].brandIndex : 0; }

float CIntel::GetVoltage(int index) {
    if (!IsValidThread(index)) {
        return 0.0f;
    }
    const GPRegInfo& perfStatus = records[index].perfStatus[0];
    // Modern non-Atom cores decode voltage from the whole perf-status slot. Other models need
    // vidValid and use the low VID field of eax with the thread's mobile flag.
    if (IsModernCore(index) && !IsAtom(index)) {
        return VoltsFromPerfStatus(perfStatus);
    }
    if (states[index].vidValid) {
        return DecodeVid(index, kPerfStatusLoVid.Of(perfStatus.eax), states[index].mobile);
    }
    return 0.0f;
}

float CIntel::DecodeVid(int index, uint32_t vid, bool mobileEncoding) {
    if (!IsValidThread(index)) {
        return 0.0f;
    }
    const IntelThreadRecord& r = records[index];
    // The test uses the raw signature with stepping included, so 0x6D8 takes the legacy table and
    // 0x6E8 takes a core table unless the thread is NetBurst. An Atom above family-model 0x3066F
    // uses mobile steps even when mobileEncoding is false.
    if (r.signatureRaw > 0x6DF && !IsNetBurst(index)) {
        const bool mobileSteps = mobileEncoding || (IsAtom(index) && r.familyModel > 0x3066F);
        return VoltsFromVid(vid, mobileSteps ? VidEncoding::CoreMobile : VidEncoding::CoreDesktop);
    }
    return VoltsFromVid(vid, VidEncoding::Legacy);
}

float CIntel::GetPackagePower(int, uint32_t) { return 0.0f; }

float CIntel::GetTdp(int index) {
    // HasPerfStatusVoltage validates index before states is read; other models report 0.
    return HasPerfStatusVoltage(index) ? static_cast<float>(states[index].tdp) : 0.0f;
}

int CIntel::GetPciScanLimit() {
    if (!IsValidThread(0)) {
        return 8192;
    }
    const uint32_t fm = records[0].familyModel;
    // For example, 0x106A0 gives 8192, 0x106C0 gives 512 and 0x206A0 gives 8192. Without a valid
    // thread 0 the answer is 8192.
    return fm != 0x106A0 && fm < 0x106E0 ? 512 : 8192;
}

bool CIntel::EnableFrequencyCounters(int index) {
    // Returns false for a bad index, a family-model at or below 0x6EF, or no kernel; otherwise it
    // returns the kernel's answer.
    if (!IsValidThread(index) || FamilyModelOf(index) <= 0x6EF || kernel == nullptr) {
        return false;
    }
    return kernel->IntelInitAltFrequencyCounter();
}
