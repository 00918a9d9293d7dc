// The preload library's view of the simulated machine and the driver core on it.
#include "sim_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "sim/sim.h"

extern "C" {
#include "driver/ioctl_handler.h"
#include "driver/pelmix_core.h"
#include "driver/pelmix_glue.h"
}

namespace {

// IA32_TIME_STAMP_COUNTER: what RDTSC reads.
constexpr uint32_t kTimeStampCounterMsr = 0x10;

// Requests run one at a time, so that the lines each one logs are taken out of the simulated
// machine's log together.
std::mutex requestLock;

// The driver core's log goes to the file named by PELMIX_SIM_KERNEL_LOG, if any, and is not
// kept in memory: a long run would otherwise grow without end.
void FlushKernelLog()
{
    static const char *path = std::getenv("PELMIX_SIM_KERNEL_LOG");
    if (path && *path) {
        if (FILE *file = std::fopen(path, "a")) {
            for (const std::string &line : sim::LogLines())
                std::fprintf(file, "%s\n", line.c_str());
            std::fclose(file);
        }
    }
    sim::ClearLog();
}

}  // namespace

extern "C" int bridge_start(char *why, size_t whyBytes)
{
    std::string error;
    if (!sim::LoadDefaultMachine(&error)) {
        std::snprintf(why, whyBytes, "cannot load the simulated machine: %s", error.c_str());
        return -1;
    }
    std::lock_guard<std::mutex> guard(requestLock);
    init_blob();
    FlushKernelLog();
    return 0;
}

extern "C" int bridge_cpu_count(void)
{
    return sim::CpuCount();
}

extern "C" int bridge_cpu_online(int cpu)
{
    return sim::IsCpuOnline(cpu) ? 1 : 0;
}

extern "C" int bridge_online_cpu_count(void)
{
    return sim::OnlineCpuCount();
}

extern "C" void bridge_select_cpu(int cpu)
{
    sim::SetCurrentCpu(cpu);
}

extern "C" void bridge_cpuid(unsigned leaf, unsigned subleaf, unsigned regs[4])
{
    u32 out[4] = {0, 0, 0, 0};
    pelmix_cpuid(leaf, subleaf, out);
    for (int i = 0; i < 4; i++)
        regs[i] = out[i];
}

extern "C" int bridge_has_tsc(void)
{
    uint64_t counter = 0;
    return sim::ReadMsr(0, kTimeStampCounterMsr, counter) ? 1 : 0;
}

extern "C" unsigned long long bridge_now_ns(void)
{
    return sim::NowNs();
}

extern "C" int bridge_rdtsc(unsigned long long atNs, unsigned long long *counter, unsigned *aux)
{
    const int cpu = sim::CurrentCpu();
    uint64_t value = 0;
    if (!sim::ReadMsrAt(cpu, kTimeStampCounterMsr, atNs, value))
        return 0;
    *counter = value;
    *aux = static_cast<unsigned>(cpu);
    return 1;
}

extern "C" size_t bridge_proc_stat(char *text, size_t textBytes)
{
    const std::string stat = sim::ProcStat();
    if (textBytes > 0) {
        size_t n = stat.size() < textBytes - 1 ? stat.size() : textBytes - 1;
        std::memcpy(text, stat.data(), n);
        text[n] = '\0';
    }
    return stat.size();
}

extern "C" unsigned bridge_request(unsigned code, void *record)
{
    std::lock_guard<std::mutex> guard(requestLock);
    unsigned status = pelmix_dispatch(code, record);
    FlushKernelLog();
    return status;
}
