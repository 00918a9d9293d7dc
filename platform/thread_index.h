// CThreadIndex: every online logical processor, visited once at construction, with its APIC ID
// and its place (package, die, node, complex, core, thread). Processors are known by their
// operating-system number, which keeps the gaps of processors taken offline, and by their
// position in the walk (0 .. GetCpuCount() - 1, in number order), which the engines use as
// their logical-thread index.
#pragma once

#include "platform/affinity_helper.h"
#include "platform/cpu_topology.h"
#include "platform/thread_location.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class IKernelMode;
class Imps;

class CThreadIndex {
public:
    class CThreadInfo {
    public:
        virtual ~CThreadInfo() = default;

        ThreadLocation location;
        uint8_t extension[16] = {};  // for the vendor model's own per-thread numbers
        uint64_t apicId = 0;
        uint32_t cpu = 0;  // operating-system processor number
    };

    using PackageMap = std::map<int, std::vector<CThreadInfo>>;
    using CpuMap = std::map<uint32_t, CThreadInfo>;

    // Walks the processors with the process-wide driver client.
    explicit CThreadIndex(bool useMpTable);
    // Walks the processors with the given hardware access. useMpTable takes APIC IDs from the
    // MP configuration table instead of CPUID.
    CThreadIndex(IKernelMode* kernel, bool useMpTable);
    virtual ~CThreadIndex();

    CThreadIndex(const CThreadIndex&) = delete;
    CThreadIndex& operator=(const CThreadIndex&) = delete;

    // Package number -> its processors in walk order.
    PackageMap& GetPackageMap() { return packageMap_; }
    const PackageMap& GetPackageMap() const { return packageMap_; }
    size_t GetPackageCount() const { return packageMap_.size(); }
    // Processors of the lowest package; the walk's threadsPerPackage when there is none.
    int GetThreadsPerPackage() const;
    // false when cpu was not seen by the walk.
    bool GetThreadLocation(int cpu, ThreadLocation* out) const;
    // APIC ID of cpu, read on the calling thread: callers pin it to cpu first.
    uint32_t GetApicId(uint32_t cpu);

    const CpuMap& GetCpuMap() const { return cpuMap_; }
    // Whether the walk passed over processor numbers that are offline (or that the process may
    // not run on). A core whose first thread is among them counts with its first online one;
    // otherwise a core counts only with its first thread, as the processors report it.
    bool HasOfflineProcessors() const { return passedOver_; }
    // Position in the walk of processor cpu; -1 when the walk did not see it.
    int IndexOf(uint32_t cpu) const;
    // The processor at a walk position; null outside 0 .. GetCpuCount() - 1.
    const CThreadInfo* InfoAt(int index) const;
    const CpuTopology& GetTopology() const { return topology_; }
    int GetCpuCount() const { return cpuCount_; }
    uint32_t GetLogicalPerPackage() const { return logicalPerPackage_; }
    uint32_t GetCoresPerPackage() const { return coresPerPackage_; }
    int GetMaxThreadIndex() const { return maxThreadIndex_; }
    int GetComplexesPerPackage() const { return complexesPerPackage_; }
    int GetCoresInFirstPackage() const { return coresInFirstPackage_; }
    int GetWalkThreadsPerPackage() const { return threadsPerPackage_; }
    // Cores of all packages: processors that are the first thread of their core, and, when
    // processors are offline, cores whose first thread is offline but another one online.
    int GetUsedCoreRecordCount() const { return static_cast<int>(coreRecords_.size()); }

private:
    struct CoreRecord {
        uint32_t package;
        uint32_t core;
    };

    void Walk();
    void Visit(uint32_t cpu);
    void RecordCoresWithoutFirstThread();
    uint32_t ApicIdFromCpuid();

    IKernelMode* kernel_;
    bool useMpTable_;
    int cpuCount_ = 0;
    uint32_t logicalPerPackage_ = 1;
    uint32_t coresPerPackage_ = 0;
    int maxThreadIndex_ = 0;
    int complexesPerPackage_ = 1;
    std::vector<CoreRecord> coreRecords_;  // used records only
    std::vector<uint32_t> walked_;         // processor numbers in walk order
    bool passedOver_ = false;
    int coresInFirstPackage_ = 0;
    int threadsPerPackage_ = 0;
    PackageMap packageMap_;
    CpuMap cpuMap_;
    CpuTopology topology_;
    AffinityHelper affinity_;
    std::unique_ptr<Imps> mpTable_;
};
