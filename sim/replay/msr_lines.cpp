// The dumped MSRs of every logical processor. The dump is one moment: registers that hold a
// setting or a reading stay at their dumped value; counters that software expects to move
// become live registers that start at the dumped value and run at an estimated rate.
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "sim/replay/machine_lines.h"
#include "sim/replay/machine_sections.h"

namespace replay {

namespace {

constexpr uint32_t kMsrTsc = 0x10;
constexpr unsigned kFeaturesEdxTsc = 4;
constexpr double kDefaultUptimeSeconds = 1000;  // the machine format's default uptime
constexpr uint32_t kMsrOcMailbox = 0x150;
    constexpr unsigned kMailboxCodeShift = 32;
    constexpr uint64_t kMailboxCodeMask = 0xFF;
    constexpr uint64_t kMailboxDataMask = 0xFFFFFFFF;

// Control registers that software writes on real processors: writable, each processor its own.
constexpr uint32_t kWritableMsrs[] = {
    0x199,  // IA32_PERF_CTL
    0x19A,  // IA32_CLOCK_MODULATION
    0x19B,  // IA32_THERM_INTERRUPT
    0x1A0,  // IA32_MISC_ENABLE
    0x1B2,  // IA32_PACKAGE_THERM_INTERRUPT
    0x38D,  // IA32_FIXED_CTR_CTRL
    0x38F,  // IA32_PERF_GLOBAL_CTRL
    0x610,  // MSR_PKG_POWER_LIMIT
};

// A live register's parameters from the estimates, without its start value.
using LiveParameters = std::function<std::string(const ClockEstimate&)>;

struct LiveMsr {
    uint32_t index;
    const char* name;
    const char* kind;
    LiveParameters parameters;
};

std::string Number(double value) {
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

LiveParameters AtNominalClock() {
    return [](const ClockEstimate& c) { return "hz=" + Number(c.nominalHz.value); };
}
LiveParameters AtCoreClock() {
    return [](const ClockEstimate& c) { return "hz=" + Number(c.coreHz.value); };
}
// Idle and full-load power as shares of the thermal design power.
LiveParameters Energy(double idleShare, double loadShare, const char* unitMsr = nullptr) {
    return [=](const ClockEstimate& c) {
        return "watts=" + Number(c.tdpWatts.value * idleShare) + " load-watts=" + Number(c.tdpWatts.value * loadShare) +
               (unitMsr ? std::string(" unit-msr=") + unitMsr : "");
    };
}
LiveParameters Watts(double idle, double load) {
    return [=](const ClockEstimate&) { return "watts=" + Number(idle) + " load-watts=" + Number(load); };
}

const LiveMsr kLiveMsrs[] = {
    {kMsrTsc, "time-stamp counter", "counter", AtNominalClock()},
    {0xE7, "MPERF", "busy-counter", AtNominalClock()},
    {0xE8, "APERF", "busy-counter", AtCoreClock()},
    {0x309, "instructions retired", "busy-counter", AtCoreClock()},
    {0x30A, "unhalted core cycles", "busy-counter", AtCoreClock()},
    {0x30B, "unhalted reference cycles", "busy-counter", AtNominalClock()},
    {0x611, "package energy", "energy", Energy(0.08, 0.9)},
    {0x619, "DRAM energy", "energy", Watts(2, 3)},
    {0x639, "core energy", "energy", Energy(0.04, 0.8)},
    {0x641, "graphics energy", "energy", Watts(0.4, 0)},
    {0x64D, "platform energy", "energy", Energy(0.15, 1.0)},
    {0xC00000E7, "MPERF (read-only copy)", "busy-counter", AtNominalClock()},
    {0xC00000E8, "APERF (read-only copy)", "busy-counter", AtCoreClock()},
    {0xC001029A, "core energy", "energy", Energy(0.02, 0.1, "0xC0010299")},
    {0xC001029B, "package energy", "energy", Energy(0.08, 0.9, "0xC0010299")},
};

const LiveMsr* LiveFor(uint32_t index) {
    for (const LiveMsr& live : kLiveMsrs) {
        if (live.index == index) return &live;
    }
    return nullptr;
}

bool IsWritable(uint32_t index) {
    for (const uint32_t msr : kWritableMsrs) {
        if (msr == index) return true;
    }
    return false;
}

// The overclocking mailbox answers with the completion code and data of its last reply.
std::string MailboxBody(uint64_t value) {
    return "msr " + Hex(kMsrOcMailbox) + " live oc-mailbox code=" + Hex(value >> kMailboxCodeShift & kMailboxCodeMask) +
           " reply=" + Hex(value & kMailboxDataMask, 8) + "  # overclocking mailbox, its last reply";
}

std::string Body(const DumpMsr& msr, const ClockEstimate& clocks) {
    if (msr.index == kMsrOcMailbox) return MailboxBody(msr.value);
    if (const LiveMsr* live = LiveFor(msr.index)) {
        return "msr " + Hex(msr.index) + " live " + live->kind + ' ' + live->parameters(clocks) +
               " start=" + Hex(msr.value) + "  # " + live->name;
    }
    return "msr " + Hex(msr.index) + ' ' + Hex(msr.value, 16) + (IsWritable(msr.index) ? " rw" : "");
}

void WriteRateComments(std::ostream& out, const ClockEstimate& clocks) {
    out << "# Counters run on from their dumped values: at the nominal clock, " << Number(clocks.nominalHz.value / 1e6)
        << " MHz (from " << clocks.nominalHz.source << "),\n# at the core clock, " << Number(clocks.coreHz.value / 1e6)
        << " MHz (from " << clocks.coreHz.source << "), energy at shares of a " << Number(clocks.tdpWatts.value)
        << " W TDP\n# (from " << clocks.tdpWatts.source << ").\n";
}

}  // namespace

void WriteMsrLines(std::ostream& out, const RegisterDump& dump, const ClockEstimate& clocks) {
    const int count = static_cast<int>(dump.cpus.size());
    std::map<uint32_t, SharedLines> lines;
    for (int cpu = 0; cpu < count; ++cpu) {
        for (const DumpMsr& msr : dump.cpus[cpu].msrs) {
            lines.try_emplace(msr.index, count).first->second.Add(cpu, Body(msr, clocks));
        }
    }
    out << "\n# MSRs as dumped; control registers are writable.\n";
    WriteRateComments(out, clocks);
    // The program reads the time-stamp counter without caching it, so the dump never lists it.
    if (!lines.count(kMsrTsc) && HasFeature(dump, kFeaturesEdxTsc)) {
        const double start = std::fmod(clocks.nominalHz.value * kDefaultUptimeSeconds, 18446744073709551616.0);
        out << "msr " << Hex(kMsrTsc) << " live counter hz=" << Number(clocks.nominalHz.value)
            << " start=" << Hex(static_cast<uint64_t>(start)) << "  # time-stamp counter since a default uptime\n";
    }
    for (const auto& [index, shared] : lines) shared.Write(out);
}

}  // namespace replay
