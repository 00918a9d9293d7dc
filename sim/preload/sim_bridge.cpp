// The preload library's view of the simulated machine and the driver core on it.
#include "sim_bridge.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sim/sim.h"

extern "C" {
#include "driver/ioctl_handler.h"
#include "driver/pelmix_core.h"
#include "driver/pelmix_glue.h"
}

extern "C" int bridge_start(char *why, size_t whyBytes)
{
    std::string error;
    if (!sim::LoadDefaultMachine(&error)) {
        std::snprintf(why, whyBytes, "cannot load the simulated machine: %s", error.c_str());
        return -1;
    }
    init_blob();
    return 0;
}

extern "C" int bridge_cpu_count(void)
{
    return sim::CpuCount();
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
    return pelmix_dispatch(code, record);
}
