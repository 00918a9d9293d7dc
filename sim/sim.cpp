// The sim API: loading machines, processors, load accounting, the captured log, faults and
// the clock.
#include "sim/sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sim/machine_parser.h"
#include "sim/sim_state.h"

#ifndef PELMIX_SIM_MACHINES_DIR
// Directory for bare machine names, used only when the build does not define it.
#define PELMIX_SIM_MACHINES_DIR "sim/machines"
#endif

namespace sim {

namespace {

// Per thread, so each thread acts on its own processor; SetCurrentCpu clamps it when set and CpuOf
// again when read.
thread_local int currentCpu = 0;

// Load time is reported as 100 jiffies per second.
constexpr double kUserHz = 100;
// Eighty percent of busy jiffies are reported as user time, the rest as system time.
constexpr double kUserShareOfBusy = 0.8;
// Eight characters long, the count MachinePath compares.
constexpr const char* kMachineSuffix = ".machine";

// Replaces the machine and restarts the clock, clearing mappings and the memory-read count; the
// caller must hold the state lock.
bool Install(std::unique_ptr<Machine> machine, const std::string& source) {
    State& s = GetState();
    s.machine = std::move(machine);
    s.machineSource = source;
    s.clock.Restart();
    s.mappings.clear();
    s.memoryReads = 0;
    return true;
}

// Parses before taking the lock, so a failing parse leaves the installed machine as it was; the
// exception becomes false, with the source and its message in error when error is given.
bool LoadFrom(const std::string& text, const std::string& source, std::string* error) {
    try {
        std::unique_ptr<Machine> machine = ParseMachine(text);
        std::lock_guard<std::mutex> guard(GetState().lock);
        return Install(std::move(machine), source);
    } catch (const std::exception& e) {
        if (error) *error = source + ": " + e.what();
        return false;
    }
}

// Reads the whole file; false only when it cannot be opened, with text left unchanged.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

}  // namespace

// Passes the first passFirst calls, then fails failCount calls, or forever with kAlways; a plan
// {1, 2} gives pass, fail, fail, pass.
bool FaultPlan::Next() {
    if (passFirst > 0) {
        passFirst--;
        return false;
    }
    if (failCount == 0) return false;
    if (failCount != kAlways) failCount--;
    return true;
}

State& GetState() {
    static State* state = new State();  // outlives every static destructor that may log
    return *state;
}

// Loads on first use from PELMIX_SIM_MACHINE, or kDefaultMachine when it is unset or empty; an
// unreadable file or parse error throws, and the caller must already hold the lock.
Machine& CurrentMachine(State& state) {
    if (!state.machine) {
        const char* env = std::getenv("PELMIX_SIM_MACHINE");
        std::string source = env && *env ? env : kDefaultMachine;
        std::string text;
        if (!ReadFile(MachinePath(source), text))
            throw std::runtime_error("cannot read machine description " + MachinePath(source));
        Install(ParseMachine(text), source);
    }
    return *state.machine;
}

// A machine with fewer CPUs clamps the thread's CPU to its last one: currentCpu 6 on four CPUs
// gives 3, and a machine with none gives -1.
int CpuOf(const Machine& machine) {
    int count = static_cast<int>(machine.cpus.size());
    return currentCpu < count ? currentCpu : count - 1;
}

// Each call uses one step of the fault's plan; a fault never injected never fires.
bool Faulted(State& state, Fault fault) {
    auto it = state.faults.find(fault);
    return it != state.faults.end() && it->second.Next();
}

std::string MachinesDirectory() { return PELMIX_SIM_MACHINES_DIR; }

// A name containing a slash is used as given; otherwise the suffix is appended unless present and
// the file sought in MachinesDirectory(), so box becomes MachinesDirectory()/box.machine.
std::string MachinePath(const std::string& nameOrPath) {
    if (nameOrPath.find('/') != std::string::npos) return nameOrPath;
    std::string file = nameOrPath;
    if (file.size() < 8 || file.compare(file.size() - 8, 8, kMachineSuffix) != 0) file += kMachineSuffix;
    return MachinesDirectory() + "/" + file;
}

bool LoadMachine(const std::string& nameOrPath, std::string* error) {
    std::string text;
    std::string path = MachinePath(nameOrPath);
    if (!ReadFile(path, text)) {
        if (error) *error = "cannot read machine description " + path;
        return false;
    }
    return LoadFrom(text, path, error);
}

// Error messages name the source as <text>.
bool LoadMachineText(const std::string& text, std::string* error) { return LoadFrom(text, "<text>", error); }

// Picks the machine the same way as the lazy load, but reports failure through error instead of
// throwing.
bool LoadDefaultMachine(std::string* error) {
    const char* env = std::getenv("PELMIX_SIM_MACHINE");
    return LoadMachine(env && *env ? env : kDefaultMachine, error);
}

std::string MachineName() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return CurrentMachine(s).name;
}

uint64_t AcpiTableAddress(const std::string& signature) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    const Machine& m = CurrentMachine(s);
    auto it = m.acpiTables.find(signature);
    return it == m.acpiTables.end() ? 0 : it->second.first;
}

int CpuCount() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<int>(CurrentMachine(s).cpus.size());
}

// A number outside the machine's range counts as offline.
bool IsCpuOnline(int cpu) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    const Machine& m = CurrentMachine(s);
    return cpu >= 0 && cpu < static_cast<int>(m.cpus.size()) && m.cpus[cpu].online;
}

int OnlineCpuCount() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    const Machine& m = CurrentMachine(s);
    return static_cast<int>(std::count_if(m.cpus.begin(), m.cpus.end(), [](const Cpu& c) { return c.online; }));
}

// The clamp uses the count at this moment; a later switch to a smaller machine is handled when
// CpuOf reads it.
void SetCurrentCpu(int cpu) {
    int count = CpuCount();
    currentCpu = cpu < 0 ? 0 : (cpu >= count ? count - 1 : cpu);
}

int CurrentCpu() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return CpuOf(CurrentMachine(s));
}

// A CPU outside the machine's range yields all-zero registers.
CpuidResult Cpuid(int cpu, uint32_t leaf, uint32_t subleaf) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    const Machine& m = CurrentMachine(s);
    if (cpu < 0 || cpu >= static_cast<int>(m.cpus.size())) return {};
    CpuidRegs r = m.Cpuid(cpu, leaf, subleaf);
    return CpuidResult{r.eax, r.ebx, r.ecx, r.edx};
}

namespace {

// The caller holds the lock and supplies the time; a CPU outside the range gives false without
// asking the machine.
bool ReadMsrLocked(State& s, int cpu, uint32_t msr, uint64_t nowNs, uint64_t& value) {
    Machine& m = CurrentMachine(s);
    if (cpu < 0 || cpu >= static_cast<int>(m.cpus.size())) return false;
    return m.ReadMsr(cpu, nowNs, msr, value);
}

}  // namespace

bool ReadMsr(int cpu, uint32_t msr, uint64_t& value) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Reads at s.clock.Access(), while ReadMsrAt takes its time from the caller.
    return ReadMsrLocked(s, cpu, msr, s.clock.Access(), value);
}

bool ReadMsrAt(int cpu, uint32_t msr, uint64_t atNs, uint64_t& value) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return ReadMsrLocked(s, cpu, msr, atNs, value);
}

// 12.345 s busy of 20 s total give 1234 busy jiffies, 987 user, 247 system and 766 idle.
CpuTimes Jiffies(int cpu) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    Machine& m = CurrentMachine(s);
    CpuTimes times;
    if (cpu < 0 || cpu >= static_cast<int>(m.cpus.size())) return times;
    uint64_t now = s.clock.Now();
    const LoadAccount& load = m.cpus[cpu].load;
    uint64_t busy = static_cast<uint64_t>(std::floor(load.BusySeconds(now) * kUserHz));
    uint64_t total = static_cast<uint64_t>(std::floor(load.TotalSeconds(now) * kUserHz));
    times.user = static_cast<uint64_t>(std::floor(busy * kUserShareOfBusy));
    times.system = busy - times.user;
    // Keeps the unsigned difference from wrapping when rounded busy time exceeds the total.
    times.idle = total > busy ? total - busy : 0;
    return times;
}

// Lines of online processors only, as Linux writes it.
std::string ProcStat() {
    int count = CpuCount();
    std::vector<CpuTimes> cpus;
    CpuTimes sum;
    for (int i = 0; i < count; i++) {
        // Offline processors add nothing to the summary line and get no line of their own.
        cpus.push_back(IsCpuOnline(i) ? Jiffies(i) : CpuTimes{});
        sum.user += cpus.back().user;
        sum.system += cpus.back().system;
        sum.idle += cpus.back().idle;
    }
    // Each line holds the label and ten counters: eight from the times, then two that are always
    // 0.
    auto line = [](const std::string& label, const CpuTimes& t) {
        char text[256];
        std::snprintf(text, sizeof(text), "%s %llu %llu %llu %llu %llu %llu %llu %llu 0 0\n", label.c_str(),
                      (unsigned long long)t.user, (unsigned long long)t.nice, (unsigned long long)t.system,
                      (unsigned long long)t.idle, (unsigned long long)t.iowait, (unsigned long long)t.irq,
                      (unsigned long long)t.softirq, (unsigned long long)t.steal);
        return std::string(text);
    };
    std::string text = line("cpu ", sum);
    for (int i = 0; i < count; i++) {
        if (IsCpuOnline(i)) text += line("cpu" + std::to_string(i), cpus[i]);
    }
    // Fixed values complete the remaining lines of the format.
    text += "intr 0\nctxt 0\nbtime 1700000000\nprocesses 1\nprocs_running 1\nprocs_blocked 0\nsoftirq 0\n";
    return text;
}

// Percent is clamped to 0..100, so 150 becomes 100; a CPU outside the range is ignored.
void SetLoad(int cpu, double percent) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    Machine& m = CurrentMachine(s);
    if (cpu < 0 || cpu >= static_cast<int>(m.cpus.size())) return;
    m.cpus[cpu].load.SetLoad(s.clock.Now(), std::clamp(percent, 0.0, 100.0));
}

std::vector<std::string> RawLogLines() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log;
}

std::vector<std::string> LogLines() {
    std::vector<std::string> lines = RawLogLines();
    for (std::string& line : lines) {
        // Removes a two-character prefix whose first byte is 1, and one trailing newline.
        if (line.size() >= 2 && line[0] == '\001') line.erase(0, 2);
        if (!line.empty() && line.back() == '\n') line.pop_back();
    }
    return lines;
}

void ClearLog() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.log.clear();
}

// A substring search over the lines as LogLines cleans them.
bool LogContains(const std::string& text) {
    for (const std::string& line : LogLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void InjectFault(Fault fault, unsigned passFirst, unsigned failCount) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Replaces any earlier plan for the same fault.
    s.faults[fault] = FaultPlan{passFirst, failCount};
}

void FailPhysicalRead(uint64_t address, uint64_t length, unsigned passFirst, unsigned failCount) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    // Address plans accumulate as separate entries, kept until ClearFaults.
    s.readFaults.push_back(AddressFault{address, length, FaultPlan{passFirst, failCount}});
}

void ClearFaults() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.faults.clear();
    s.readFaults.clear();
}

uint64_t NowNs() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.clock.Now();
}

void UseManualClock(uint64_t stepNs) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.clock.UseManual(stepNs);
}

void UseRealClock() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.clock.UseReal();
}

void AdvanceClock(uint64_t ns) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    s.clock.Advance(ns);
}

void SetPmTimer(uint32_t value) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    Machine& m = CurrentMachine(s);
    // Does nothing on a machine without a PM timer.
    if (m.pmTimer) m.pmTimer->counter->Override(LiveContext{m, 0, s.clock.Now()}, value);
}

void SetHpetCounter(uint64_t value) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    Machine& m = CurrentMachine(s);
    // Does nothing on a machine without an HPET.
    if (m.hpet) m.hpet->counter->Override(LiveContext{m, 0, s.clock.Now()}, value);
}

// Only MSRs the machine defines can be set: a live one is overridden at the current time, any
// other stores the value; false for an unknown CPU or MSR.
bool SetMsr(int cpu, uint32_t msr, uint64_t value) {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    Machine& m = CurrentMachine(s);
    if (cpu < 0 || cpu >= static_cast<int>(m.cpus.size())) return false;
    auto it = m.cpus[cpu].msrs.find(msr);
    if (it == m.cpus[cpu].msrs.end()) return false;
    if (it->second.live) it->second.live->Override(LiveContext{m, cpu, s.clock.Now()}, value);
    else it->second.value = value;
    return true;
}

uint64_t MemoryReadCount() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.memoryReads;
}

int64_t OutstandingAllocations() {
    State& s = GetState();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.allocations;
}

}  // namespace sim
