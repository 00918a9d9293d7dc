#include "platform/thread_index.h"

#include "diagnostics/imps.h"
#include "platform/cpuid_leaves.h"
#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"

#include <algorithm>

using namespace ardentis::cpuid;

CThreadIndex::CThreadIndex(bool useMpTable) : CThreadIndex(ardentis::ProcessKernelMode(), useMpTable) {}

CThreadIndex::CThreadIndex(IKernelMode* kernel, bool useMpTable)
    : kernel_(kernel), useMpTable_(useMpTable), topology_(kernel) {
    Walk();
}

CThreadIndex::~CThreadIndex() = default;

void CThreadIndex::Walk() {
    const long online = affinity_.GetOnlineCpuCount();
    const int expected = online > 0 ? static_cast<int>(online) : 0;
    complexesPerPackage_ = 1;
    coresPerPackage_ = topology_.GetCoresPerPackage();
    logicalPerPackage_ = std::max<uint32_t>(topology_.GetLogicalPerPackage(), 1);
    // CPUID can report more cores than logical processors (or none); a core has at least
    // its first thread.
    const uint32_t threadsPerCore = logicalPerPackage_ / std::max<uint32_t>(coresPerPackage_, 1);
    maxThreadIndex_ = threadsPerCore > 0 ? static_cast<int>(threadsPerCore) - 1 : 0;
    // At most one record per processor is filled; CPUID's counts do not size the array.
    coreRecords_.clear();
    coreRecords_.reserve(static_cast<size_t>(expected));

    affinity_.SaveAffinity();
    // The online processors by number: a processor taken offline keeps its number, and the
    // system refuses to pin a thread to it, so numbers that cannot be pinned are passed over
    // until every online processor has been found.
    const uint32_t numbers = AffinityHelper::GetSetSize();
    for (uint32_t cpu = 0; cpu < numbers && static_cast<int>(walked_.size()) < expected; ++cpu) {
        if (affinity_.SetAffinity(cpu)) {
            Visit(cpu);
        } else {
            passedOver_ = true;
        }
    }
    if (walked_.empty()) {
        // Nothing can be pinned (the affinity could not be read, or the system refuses every
        // mask): the first numbers are visited on whatever processor the thread runs.
        for (int cpu = 0; cpu < expected; ++cpu) {
            affinity_.SetAffinity(static_cast<uint64_t>(cpu));
            Visit(static_cast<uint32_t>(cpu));
        }
    }
    cpuCount_ = static_cast<int>(walked_.size());
    if (passedOver_) {
        RecordCoresWithoutFirstThread();
    }

    coresInFirstPackage_ = 0;
    if (!coreRecords_.empty()) {
        const uint32_t firstPackage = coreRecords_.front().package;
        coresInFirstPackage_ = static_cast<int>(std::count_if(
            coreRecords_.begin(), coreRecords_.end(),
            [firstPackage](const CoreRecord& record) { return record.package == firstPackage; }));
    }
    if (static_cast<int>(coreRecords_.size()) == cpuCount_) {
        threadsPerPackage_ = coresInFirstPackage_;
        maxThreadIndex_ = 0;
    } else {
        threadsPerPackage_ = coresInFirstPackage_ * (maxThreadIndex_ + 1);
    }
    affinity_.RestoreAffinity();
}

void CThreadIndex::Visit(uint32_t cpu) {
    const uint32_t apic = GetApicId(cpu);
    const uint32_t package = apic >> topology_.GetPackageShift();
    const uint32_t core = (apic & topology_.GetPackageMask()) >> topology_.GetThreadShift();

    CThreadInfo info;
    topology_.Decompose(apic, &info.location);
    complexesPerPackage_ = std::max(complexesPerPackage_, (info.location.die + 1) * (info.location.complex + 1));
    info.apicId = apic;
    info.cpu = cpu;
    packageMap_[info.location.package].push_back(info);
    cpuMap_[cpu] = info;
    walked_.push_back(cpu);
    if ((apic & topology_.GetThreadMask()) == 0) {
        coreRecords_.push_back({package, core});
    }
}

void CThreadIndex::RecordCoresWithoutFirstThread() {
    // Some processors are offline: a core whose first thread is one of them still counts, once,
    // with its first online thread.
    for (const uint32_t cpu : walked_) {
        const uint32_t apic = static_cast<uint32_t>(cpuMap_[cpu].apicId);
        const uint32_t package = apic >> topology_.GetPackageShift();
        const uint32_t core = (apic & topology_.GetPackageMask()) >> topology_.GetThreadShift();
        const bool known = std::any_of(coreRecords_.begin(), coreRecords_.end(), [&](const CoreRecord& record) {
            return record.package == package && record.core == core;
        });
        if (!known) {
            coreRecords_.push_back({package, core});
        }
    }
}

int CThreadIndex::IndexOf(uint32_t cpu) const {
    const auto found = std::lower_bound(walked_.begin(), walked_.end(), cpu);
    return found != walked_.end() && *found == cpu ? static_cast<int>(found - walked_.begin()) : -1;
}

const CThreadIndex::CThreadInfo* CThreadIndex::InfoAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= walked_.size()) {
        return nullptr;
    }
    const auto found = cpuMap_.find(walked_[static_cast<size_t>(index)]);
    return found == cpuMap_.end() ? nullptr : &found->second;
}

int CThreadIndex::GetThreadsPerPackage() const {
    if (packageMap_.empty() || packageMap_.begin()->second.empty()) {
        return threadsPerPackage_;
    }
    return static_cast<int>(packageMap_.begin()->second.size());
}

bool CThreadIndex::GetThreadLocation(int cpu, ThreadLocation* out) const {
    if (cpu < 0 || out == nullptr) {
        return false;
    }
    const auto it = cpuMap_.find(static_cast<uint32_t>(cpu));
    if (it == cpuMap_.end()) {
        return false;
    }
    *out = it->second.location;
    return true;
}

uint32_t CThreadIndex::GetApicId(uint32_t cpu) {
    if (!useMpTable_) {
        return ApicIdFromCpuid();
    }
    if (!mpTable_) {
        mpTable_ = std::make_unique<Imps>(kernel_);
    }
    ImpsProcessor entry;
    if (cpu <= static_cast<uint32_t>(INT32_MAX) && mpTable_->GetProcessor(static_cast<int>(cpu), &entry)) {
        return entry.localApicId;
    }
    return cpu & 0xFF;
}

uint32_t CThreadIndex::ApicIdFromCpuid() {
    if (kernel_ == nullptr) {
        return 0;
    }
    CpuRegisters regs;
    if (kernel_->Cpuid(0, &regs, kLeafVendor, 0) && regs.eax > 10) {
        CpuRegisters topology;
        if (kernel_->Cpuid(0, &topology, kLeafExtendedTopology, 0) &&
            Field(topology.ecx, kTopologyEcxTypeHigh, kTopologyEcxTypeLow) != 0) {
            return topology.edx;
        }
    }
    regs = CpuRegisters{};
    kernel_->Cpuid(0, &regs, kLeafFeatures, 0);
    return Field(regs.ebx, kFeaturesEbxApicIdHigh, kFeaturesEbxApicIdLow);
}
