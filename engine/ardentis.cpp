/*
 * Implements the vendor-independent half of the measurement engine: topology lookups, CPUID and
 * MSR access through the kernel interface, and the hardware pass that vendor subclasses drive.
 * Initialize builds the topology index and core map, has the subclass allocate and register
 * per-thread slots, then runs one blocking full pass. Each pass takes the hardware lock, samples
 * system load, and pins the calling thread to every walked processor in turn for the subclass's
 * reads and the core-load bookkeeping. A full pass may then sample register triples, recompute
 * derived states and measure the bus clock, before affinity is restored and the lock released.
 */
#include "engine/ardentis.h"

#include "platform/apic_bus_clock.h"
#include "platform/cpuid_mutex.h"
#include "platform/kernel_mode.h"
#include "platform/measure_cpu_clock.h"
#include "platform/msr_readable.h"
#include "platform/trace.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>


namespace {

// Name handed to the hardware lock; every engine instance opens its lock under this same name.
constexpr const char* kHardwareLockName = "CPUIDSDK";
// Three triple samples 200 ms apart: sample 0 is read at once, so triple sampling adds about 400
// ms of sleep to a full pass.
constexpr auto kTripleSampleSpacing = std::chrono::milliseconds(200);
constexpr int kTripleSampleCount = 3;

// Leaves collected by GetCpuidLeaves; the answer of leaf 0 and 0x80000000 bounds them.
constexpr uint32_t kMaxStandardLeaves = 0x20;
// Leaf 0x80000000 reports the highest extended leaf in eax, as leaf 0 does for standard leaves;
// with a limit of 0x20 at most 0x80000000..0x8000001F are collected.
constexpr uint32_t kExtendedBase = 0x80000000;
constexpr uint32_t kMaxExtendedLeaves = 0x20;

}  // namespace

// The timer is initialised at construction, so it is ready before Initialize; the hardware lock
// object is created here but only taken by a pass or the destructor.
CArdentis::CArdentis(IKernelMode* kernel)
    : kernel(kernel),
      hardwareLock(std::make_unique<CPUIDMutex>(kHardwareLockName)),
      timer(kernel) {
    timer.Init();
}

CArdentis::~CArdentis() {
    // Taking the lock with a bounded wait lets a pass that holds it finish before the lock object
    // is destroyed; if 2000 ms pass without the lock, teardown goes ahead anyway.
    if (hardwareLock != nullptr && hardwareLock->Lock(kTeardownLockTimeoutMs)) {
        hardwareLock->Unlock();
    }
    hardwareLock.reset();
    kernel = nullptr;
}

EngineText CArdentis::GetVendorString() {
    // Leaf 0 returns the vendor bytes in ebx, edx, ecx order; the zero-filled 13-byte buffer keeps
    // the text terminated and leaves it empty when the driver is missing or the call fails.
    EngineText text(new char[13]());
    CpuRegisters regs;
    if (kernel != nullptr && kernel->Cpuid(0, &regs, 0, 0)) {
        std::memcpy(text.get(), &regs.ebx, 4);
        std::memcpy(text.get() + 4, &regs.edx, 4);
        std::memcpy(text.get() + 8, &regs.ecx, 4);
    }
    return text;
}

int CArdentis::Initialize() {
    // A repeated call returns success without rebuilding anything; a failed call leaves
    // initialized false, so it can be retried and then builds a fresh topology index.
    if (initialized) {
        return kEngineOk;
    }
    if (kernel == nullptr || !kernel->IsDriverLoaded()) {
        return kEngineDriverMissing;
    }
    if (!kernel->IsDriverVersionSupported()) {
        return kEngineDriverUnsupported;
    }
    // The topology index must exist before MapTopology and GetThreadCount, which read it; the
    // subclass's UseMpTableForTopology answer is passed to its constructor.
    threadIndex = std::make_shared<CThreadIndex>(kernel, UseMpTableForTopology());
    if (threadIndex->GetPackageMap().empty()) {
        return kEngineNoProcessors;
    }
    MapTopology();
    ardentis::Trace("total thread count %d", GetThreadCount());

    const int count = GetThreadCount();
    // Records are sized from the walked thread count, and threadLoad gets the same size, so both
    // cover indexes 0 .. count - 1.
    if (!AllocateThreadRecords(count)) {
        return kEngineOutOfMemory;
    }
    try {
        threadLoad.assign(static_cast<size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        return kEngineOutOfMemory;
    }
    // initialized is set before the first pass because RunHardwarePass returns at once while it is
    // false; slots are registered first so that pass has somewhere to read into.
    initialized = true;
    RegisterThreadSlots();
    RefreshBlocking(false);
    AfterFirstPass();
    return kEngineOk;
}

void CArdentis::SetMeasureBusClockAlways(bool always) { measureBusClockAlways = always; }
void CArdentis::SetUseTjMaxDelta(bool use) { useTjMaxDelta = use; }
bool CArdentis::GetUseTjMaxDelta() { return useTjMaxDelta; }
void CArdentis::SetFahrenheit(bool value) { fahrenheit = value; }

// These topology getters return 0 until Initialize has built the topology index.
int CArdentis::GetCoresPerPackage() { return threadIndex ? threadIndex->GetCoresInFirstPackage() : 0; }
int CArdentis::GetFirstPackageThreadCount() { return threadIndex ? threadIndex->GetThreadsPerPackage() : 0; }
// The highest thread index plus one: a core whose threads are numbered 0 and 1 gives 2.
int CArdentis::GetThreadsPerCore() { return threadIndex ? threadIndex->GetMaxThreadIndex() + 1 : 0; }
int CArdentis::GetCpuidCoresPerPackage() {
    return threadIndex ? static_cast<int>(threadIndex->GetCoresPerPackage()) : 0;
}
int CArdentis::GetCpuidLogicalPerPackage() {
    return threadIndex ? static_cast<int>(threadIndex->GetLogicalPerPackage()) : 0;
}
int CArdentis::GetPackageCount() { return threadIndex ? static_cast<int>(threadIndex->GetPackageCount()) : 0; }
int CArdentis::GetTotalCoreCount() { return threadIndex ? threadIndex->GetUsedCoreRecordCount() : 0; }
int CArdentis::GetThreadCount() { return threadIndex ? threadIndex->GetCpuCount() : 0; }

uint32_t CArdentis::GetTopologyCounts() {
    // Each count is masked to its field; 2 packages of 8 cores with 2 threads each give
    // 0x00020802.
    return (static_cast<uint32_t>(GetPackageCount() & 0xFFFF) << 16) |
           (static_cast<uint32_t>(GetCoresPerPackage() & 0xFF) << 8) |
           static_cast<uint32_t>(GetThreadsPerCore() & 0xFF);
}

int CArdentis::GetThreadIndex(int package, int core, int smt) {
    if (!threadIndex) {
        return -1;
    }
    // Linear scan of the processor map; the first processor whose package, core and thread numbers
    // all match wins, and its position in the walk is returned.
    for (const auto& [cpu, info] : threadIndex->GetCpuMap()) {
        if (info.location.package == package && info.location.core == core && info.location.thread == smt) {
            return threadIndex->IndexOf(cpu);
        }
    }
    return -1;
}

int CArdentis::GetThreadIndexOfCore(int core, int smt) {
    if (!threadIndex || threadIndex->GetPackageMap().empty()) {
        return -1;
    }
    // Looks only in the package at the head of the package map, so cores of any other package are
    // not reachable through this call.
    return GetThreadIndex(threadIndex->GetPackageMap().begin()->first, core, smt);
}

EngineText CArdentis::GetCodeName(int index) {
    EngineText name = GetProcessorName(index);
    if (!name) {
        return nullptr;
    }
    // For "X (Y) Z" the result is "Y"; "()" yields an empty text, and a name with no ")" after its
    // first "(" yields null.
    const char* open = std::strchr(name.get(), '(');
    const char* close = open ? std::strchr(open + 1, ')') : nullptr;
    if (close == nullptr) {
        return nullptr;
    }
    // length counts only the characters between the parentheses; the extra zeroed byte terminates
    // the copy.
    const size_t length = static_cast<size_t>(close - open - 1);
    EngineText codeName(new char[length + 1]());
    std::memcpy(codeName.get(), open + 1, length);
    return codeName;
}

float CArdentis::GetBusClock(uint32_t windowUs) {
    return ardentis::MeasureBusClockOnApicTimer(kernel, windowUs);
}

std::unique_ptr<FunctionInfoList> CArdentis::GetMsrList(int index) {
    auto list = std::make_unique<FunctionInfoList>();
    // An invalid index or a missing register list gives an empty list, never null; each slot with
    // a reading becomes an owned FunctionInfo with leaf and subleaf 0.
    CDynamicList<GPRegInfo>* registers = IsValidThread(index) ? GetThreadRegisterList(index) : nullptr;
    if (registers == nullptr) {
        return list;
    }
    for (registers->MoveFirst(); registers->IsValid(); registers->MoveNext()) {
        const GPRegInfo* slot = registers->Current();
        if (SlotHasValue(*slot)) {
            list->Add(new FunctionInfo{0, 0, *slot}, true);
        }
    }
    return list;
}

namespace {

// Runs leaves base .. min(highest, base + limit - 1) of the pinned processor into list.
void CollectLeaves(CArdentis& engine, int index, uint32_t base, uint32_t limit, FunctionInfoList& list) {
    CpuRegisters top;
    // The base leaf's eax reports the highest leaf of its range; a value below base means the
    // range is absent. Leaf 0 reporting 0x16 gives leaves 0..0x16 (23 entries), while 0x30 is
    // capped at 0x1F by the 0x20 limit; leaves that fail are skipped and the subleaf is always 0.
    if (!engine.Cpuid(index, &top, base, 0) || top.eax < base) {
        return;
    }
    const uint32_t last = std::min(top.eax, base + limit - 1);
    for (uint32_t leaf = base; leaf <= last; ++leaf) {
        CpuRegisters regs;
        if (engine.Cpuid(index, &regs, leaf, 0)) {
            list.Add(new FunctionInfo{leaf, 0, regs}, true);
        }
    }
}

}  // namespace

std::unique_ptr<FunctionInfoList> CArdentis::GetCpuidLeaves(int index) {
    auto list = std::make_unique<FunctionInfoList>();
    const CThreadIndex::CThreadInfo* info = IsValidThread(index) ? ThreadInfoOf(index) : nullptr;
    if (info != nullptr) {
        // The calling thread is pinned to the target processor for the whole collection and its
        // previous affinity restored afterwards; the index is also passed on to each Cpuid call.
        affinity.SaveAffinity();
        affinity.SetAffinity(info->cpu);
        CollectLeaves(*this, index, 0, kMaxStandardLeaves, *list);
        affinity.RestoreAffinity();
    }
    return list;
}

std::unique_ptr<FunctionInfoList> CArdentis::GetExtendedCpuidLeaves(int index) {
    auto list = std::make_unique<FunctionInfoList>();
    const CThreadIndex::CThreadInfo* info = IsValidThread(index) ? ThreadInfoOf(index) : nullptr;
    if (info != nullptr) {
        affinity.SaveAffinity();
        affinity.SetAffinity(info->cpu);
        CollectLeaves(*this, index, kExtendedBase, kMaxExtendedLeaves, *list);
        affinity.RestoreAffinity();
    }
    return list;
}

uint64_t CArdentis::GetThreadAffinity(int index) {
    const CThreadIndex::CThreadInfo* info = IsValidThread(index) ? ThreadInfoOf(index) : nullptr;
    // Processors 64 and above have no bit in a 64-bit mask, and shifting by 64 or more is
    // undefined, so they give 0; processor 5 gives 0x20.
    if (info == nullptr || info->cpu >= 64) {
        return 0;
    }
    return uint64_t{1} << info->cpu;
}

void CArdentis::FillProcessorInfo(FunctionInfoList*, bool) {}

bool CArdentis::Cpuid(int index, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
    // A null kernel or output buffer fails without calling the driver; the index is handed over as
    // an unsigned processor number.
    if (kernel == nullptr || regs == nullptr) {
        return false;
    }
    return kernel->Cpuid(static_cast<uint32_t>(index), regs, leaf, subleaf);
}

bool CArdentis::ReadRegister(int index, GPRegInfo* slot, uint32_t msr) {
    if (slot == nullptr) {
        return false;
    }
    // ecx carries the register number into the kernel call; on failure the whole slot, register
    // number included, is zero-filled, so no stale value is left behind.
    slot->ecx = msr;
    if (kernel != nullptr && kernel->ReadMsr(static_cast<uint32_t>(index), slot)) {
        return true;
    }
    *slot = GPRegInfo{};
    return false;
}

bool CArdentis::ReadRegisterMarked(int index, GPRegInfo* slot, uint32_t msr) {
    if (!ReadRegister(index, slot, msr)) {
        return false;
    }
    // ebx is overwritten after a successful read, so whatever the read stored there is replaced by
    // the mark.
    slot->ebx = kSlotMarked;
    return true;
}

void CArdentis::MapTopology() {
    if (!threadIndex) {
        return;
    }
    coreMap = BuildCoreMap(threadIndex->GetCpuMap());
    // packageCores holds pointers into coreMap, so it is rebuilt right after coreMap is replaced.
    packageCores = GroupCoresByPackage(coreMap);
}

const std::vector<const CoreMap::value_type*>& CArdentis::GetCoresOfPackage(int package) const {
    // The static empty vector gives an unknown package a reference that stays valid after the
    // call.
    static const std::vector<const CoreMap::value_type*> none;
    const auto found = packageCores.find(package);
    return found != packageCores.end() ? found->second : none;
}

float CArdentis::MeasureCpuClock(IHwTimer* timer, bool busyWait) { return ::MeasureCpuClock(timer, busyWait); }

bool CArdentis::IsMsrReadable(uint32_t msr) { return ::IsMsrReadable(msr); }

float CArdentis::RoundMultiplier(unsigned shift, float x) {
    // Works in units of 1/100000: step is 100000 >> shift, and adding half a step before the
    // integer division rounds halves up. With shift 1 (step 50000), 10.3 scales to about 1030000
    // and (25000 + 1030000) / 50000 = 21, giving 10.5; 10.2 gives 20, or 10.0. Shifts of 17 or
    // more use step 1, since 100000 >> 17 is 0.
    const uint32_t step = shift < 17 ? 100000u >> shift : 1u;
    // Multipliers are small and positive; a quotient of a vanishing bus clock must not turn
    // into an out-of-range conversion.
    constexpr float kLargest = 40000.0f;
    // 40000 x 100000 = 4e9 still fits an unsigned 32-bit value, with room for half a step more;
    // NaN fails x > 0 and becomes 0.
    const float bounded = x > 0.0f ? std::min(x, kLargest) : 0.0f;
    const auto scaled = static_cast<uint32_t>(100000.0f * bounded);
    return static_cast<float>(step * ((step / 2 + scaled) / step)) / 100000.0f;
}

// An injected query takes precedence over the process-wide cache.
bool CArdentis::MsrReadable(uint32_t msr) { return msrReadable_ ? msrReadable_(msr) : IsMsrReadable(msr); }

const CThreadIndex::CThreadInfo* CArdentis::ThreadInfoOf(int index) const {
    return threadIndex ? threadIndex->InfoAt(index) : nullptr;
}

int CArdentis::IndexOfProcessor(uint32_t cpu) const {
    return threadIndex ? threadIndex->IndexOf(cpu) : -1;
}

void CArdentis::RunHardwarePass(bool full, bool tripleSampling) {
    if (!initialized || !threadIndex || hardwareLock == nullptr) {
        return;
    }
    // A full pass passes -1 and waits without limit; a light pass gives up after the light
    // timeout, and both return before touching affinity, so there is nothing to restore.
    if (!hardwareLock->Lock(full ? -1 : kLightPassLockTimeoutMs)) {
        return;
    }
    // System load is sampled once before the loop, so every StoreCoreLoad of the pass averages the
    // same snapshot.
    sysInfo.Update();
    affinity.SaveAffinity();
    for (const auto& [package, threads] : threadIndex->GetPackageMap()) {
        for (const CThreadIndex::CThreadInfo& info : threads) {
            const int index = threadIndex->IndexOf(info.cpu);
            // Pinning comes before OnPinned and the reads, so subclass reads run on the processor
            // they describe; the core load is stored after that thread's reads.
            affinity.SetAffinity(info.cpu);
            OnPinned();
            ReadThreadRegisters(index, full);
            StoreCoreLoad(index);
        }
    }
    if (full && tripleSampling) {
        SampleTriples();
    }
    if (full) {
        // measuredClock is cleared before ComputeDerivedStates, so the previous pass's value does
        // not carry into the computation.
        measuredClock = 0.0f;
        ComputeDerivedStates();
    }
    if (full || measureBusClockAlways) {
        // On the first online processor (processor 0 may be offline).
        if (const CThreadIndex::CThreadInfo* first = ThreadInfoOf(0)) {
            affinity.SetAffinity(first->cpu);
        }
        // The measurement runs on the pinned first processor and lands in the atomic busClock,
        // which sampling threads read.
        busClock = GetBusClock(kPassBusClockWindowUs);
    }
    // Affinity is restored only after triple sampling and the bus-clock measurement, which re-pin
    // the thread themselves; the lock is released last.
    affinity.RestoreAffinity();
    hardwareLock->Unlock();
}

bool CArdentis::StandsForCore(int index) const {
    const CThreadIndex::CThreadInfo* info = ThreadInfoOf(index);
    // coreMap is keyed by the processor number of each core's first thread, so only that thread
    // finds its key.
    return info != nullptr && coreMap.count(static_cast<int>(info->cpu)) != 0;
}

void CArdentis::SetCoreThreadLoads(const std::vector<CThreadIndex::CThreadInfo>& threads, int64_t load) {
    for (const CThreadIndex::CThreadInfo& thread : threads) {
        const int index = IndexOfProcessor(thread.cpu);
        if (index >= 0 && static_cast<size_t>(index) < threadLoad.size()) {
            // The stored value is load / 1000, truncated: a core load of 45500 stores 45 for every
            // thread of the core; indexes outside threadLoad are skipped.
            threadLoad[static_cast<size_t>(index)] = load / 1000;
        }
    }
}

void CArdentis::StoreCoreLoad(int index) {
    const CThreadIndex::CThreadInfo* info = ThreadInfoOf(index);
    // Only a thread whose processor keys a coreMap entry (its core's first thread) gets past this
    // lookup; the other threads of the core receive their value when that first thread is handled.
    const auto core = info != nullptr ? coreMap.find(static_cast<int>(info->cpu)) : coreMap.end();
    if (core == coreMap.end() || core->second.empty()) {
        return;
    }
    int64_t sum = 0;
    for (const CThreadIndex::CThreadInfo& thread : core->second) {
        sum += static_cast<int64_t>(sysInfo.GetLoad(thread.cpu));
    }
    // Integer average over the core's threads: loads of 60000 and 30000 average 45000. A negative
    // average is dropped, and the previous values stay.
    const int64_t load = sum / static_cast<int64_t>(core->second.size());
    if (load < 0) {
        return;
    }
    SetCoreThreadLoads(core->second, load);
}

void CArdentis::SampleTriples() {
    // Sample s writes slot first + s, so each triple's three slots must follow its first slot in
    // memory; sample 0 re-reads into the first slot itself and marks it.
    for (int sample = 0; sample < kTripleSampleCount; ++sample) {
        if (sample > 0) {
            std::this_thread::sleep_for(kTripleSampleSpacing);
        }
        for (const auto& [package, threads] : threadIndex->GetPackageMap()) {
            for (const CThreadIndex::CThreadInfo& info : threads) {
                const int index = threadIndex->IndexOf(info.cpu);
                CDynamicList<GPRegInfo>* triples = GetTripleSampleList(index);
                // Threads without a triple list are skipped without being pinned.
                if (triples == nullptr) {
                    continue;
                }
                affinity.SetAffinity(info.cpu);
                for (triples->MoveFirst(); triples->IsValid(); triples->MoveNext()) {
                    GPRegInfo* first = triples->Current();
                    // A triple whose first read failed has no register number to sample.
                    if (SlotHasValue(*first)) {
                        // The register number comes from the first slot's ecx; a failed read
                        // zero-fills only the slot of that sample.
                        ReadRegisterMarked(index, first + sample, first->ecx);
                    }
                }
            }
        }
    }
}
