// The simulated machine behind the pelmix glue: loading a machine description, choosing the
// simulated processor of the calling thread, per-processor load accounting, the captured
// kernel log, fault injection and control of the clock and the live counters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// ---- Machines --------------------------------------------------------------------------

// Loads a machine by name (a file <name>.machine in the machines directory) or by path and
// makes it the current machine; the clock restarts and the log is kept. False with a reason
// in *error when the description cannot be read.
bool LoadMachine(const std::string& nameOrPath, std::string* error = nullptr);
// Loads a machine from description text (tests describe odd machines inline).
bool LoadMachineText(const std::string& text, std::string* error = nullptr);
// The machine named by PELMIX_SIM_MACHINE (name or path), else the default one.
bool LoadDefaultMachine(std::string* error = nullptr);
constexpr const char* kDefaultMachine = "intel-desktop";
// The machines directory and the path a name resolves to.
std::string MachinesDirectory();
std::string MachinePath(const std::string& nameOrPath);
// Name of the current machine, loading the default one when none is loaded.
std::string MachineName();
// Physical address of an ACPI table of the current machine; 0 when it has none.
uint64_t AcpiTableAddress(const std::string& signature);

// ---- Processors ------------------------------------------------------------------------

// Every processor, online or not (their numbers).
int CpuCount();
// Whether processor cpu is online; the number of online processors.
bool IsCpuOnline(int cpu);
int OnlineCpuCount();
// The simulated processor that MSR, CPUID and local APIC accesses of the calling thread
// answer for (0 until set). Out-of-range values are clamped to the machine.
void SetCurrentCpu(int cpu);
int CurrentCpu();

// CPUID and MSRs of a given processor, whichever processor the calling thread is on
// (the program executes CPUID and RDTSC itself; a preload answers them with these).
struct CpuidResult {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
CpuidResult Cpuid(int cpu, uint32_t leaf, uint32_t subleaf);
// False when the processor has no such MSR.
bool ReadMsr(int cpu, uint32_t msr, uint64_t& value);
// The same as it read at simulated time atNs (NowNs), without the manual clock's step: an
// emulated instruction answers for the moment it ran, not for when its handler got there.
bool ReadMsrAt(int cpu, uint32_t msr, uint64_t atNs, uint64_t& value);

// Processor time in jiffies (USER_HZ = 100) in /proc/stat order.
struct CpuTimes {
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    uint64_t Busy() const { return user + nice + system + irq + softirq + steal; }
    uint64_t Total() const { return Busy() + idle + iowait; }
};
CpuTimes Jiffies(int cpu);
// The text of /proc/stat for the machine: the aggregate "cpu" line, one "cpuN" line per
// processor and the usual trailer lines.
std::string ProcStat();
// Changes a processor's load (percent, 0 to 100) from now on.
void SetLoad(int cpu, double percent);

// ---- Kernel log ------------------------------------------------------------------------

// One entry per pelmix_printf call, level marker removed and the final newline dropped.
std::vector<std::string> LogLines();
// The same, exactly as formatted (level marker included).
std::vector<std::string> RawLogLines();
void ClearLog();
// True when a captured line contains text.
bool LogContains(const std::string& text);

// ---- Fault injection -------------------------------------------------------------------

enum class Fault {
    CopyFromUser,
    CopyToUser,
    Kmalloc,
    ReadMsr,
    WriteMsr,
    ReadPort,
    ReadMemory,
    WriteMemory,
    IoRemap,
};
constexpr unsigned kAlways = ~0u;
// The next passFirst calls succeed, then failCount calls fail.
void InjectFault(Fault fault, unsigned passFirst = 0, unsigned failCount = kAlways);
// Physical reads touching [address, address + length) fail after passFirst such reads.
void FailPhysicalRead(uint64_t address, uint64_t length = 1, unsigned passFirst = 0,
                      unsigned failCount = kAlways);
void ClearFaults();

// ---- Clock and live counters -----------------------------------------------------------

// The simulated time since the machine was loaded, in nanoseconds.
uint64_t NowNs();
// Manual clock: time moves only by AdvanceClock and by stepNs on every hardware access
// (MSR, port, physical memory and MMIO reads), so that measurements are deterministic.
void UseManualClock(uint64_t stepNs = 0);
// Back to the monotonic clock, continuing from the current simulated time.
void UseRealClock();
void AdvanceClock(uint64_t ns);

// Sets a live counter so that it reads value now and advances from there.
void SetPmTimer(uint32_t value);
void SetHpetCounter(uint64_t value);
// Sets an MSR of a processor: a constant one takes the value, a live one is overridden.
// False when the processor has no such MSR.
bool SetMsr(int cpu, uint32_t msr, uint64_t value);

// ---- Counters for tests ----------------------------------------------------------------

// Physical memory reads (ReadMemorySpace calls) since the machine was loaded.
uint64_t MemoryReadCount();
// pelmix_kmalloc allocations not yet freed.
int64_t OutstandingAllocations();

}  // namespace sim
