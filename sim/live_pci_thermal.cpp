// Temperature registers of the AMD northbridge, function 3 (AMD BKDGs for families 0Fh to
// 16h), as live PCI configuration dwords:
//
//   pci-dword 00:18.3 0xE4 live k8-thermtrip min=38 max=52 [period=40] [quarters=1]
//             [sensor=both|0|1] [first-cpu=0] [base=0]
// Family 0Fh thermtrip status: a write selects the core (bit 2 set: core 0, clear: core 1)
// and the sensor (bit 6); a read gives that core's temperature in bits 23:14 as (T + 49) x 4,
// whole degrees only with quarters=0 (before revision F). Core c follows the load of
// processor first-cpu + c. With sensor=0 or 1 only that sensor reads; the other reads a zero
// byte, so a reader has to switch. Other bits come from base.
//
//   pci-dword 00:18.3 0xA4 live reported-temperature min=35 max=50 [period=40] [phase=0]
//             [cpus=LIST] [base=0]
// Families 10h to 16h reported temperature: bits 31:21 in 0.125 degree steps, following the
// load of the listed processors (all without a list); writes are ignored. phase (in turns)
// keeps the nodes of one machine apart.
//
// Both move between min and max degrees, half with the load and half along a slow wave.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sim/description_words.h"
#include "sim/live_register.h"
#include "sim/moving_value.h"

namespace sim {

namespace {

constexpr unsigned kCoreSelectBit = 2;
constexpr unsigned kSensorSelectBit = 6;
constexpr uint64_t kSelectBits = (1u << kCoreSelectBit) | (1u << kSensorSelectBit);
constexpr unsigned kK8TempShift = 14;
constexpr uint64_t kK8TempMask = 0x3FFull << kK8TempShift;
constexpr double kK8TempOffset = 49.0;
constexpr double kK8TempSteps = 4.0;   // quarter degrees
constexpr uint64_t kK8WholeDegreeMask = ~uint64_t{3};
constexpr double kK8TempLimit = 0x3FB;  // keeps the degree byte below 0xFF (not ready)
constexpr uint64_t kK8NotReady = 0x3FC;  // degree byte 0xFF

constexpr unsigned kReportedShift = 21;
constexpr uint64_t kReportedMask = 0x7FFull << kReportedShift;
constexpr double kReportedSteps = 8.0;  // eighths of a degree
constexpr double kReportedLimit = 0x7FF;

// Where a temperature moves: between min and max degrees, along a wave of the given period.
struct Swing {
    double min, max, period;

    double At(const LiveContext& ctx, const std::vector<int>& cpus, double phase) const {
        return MovingValue(min, max, LoadShare(ctx.machine, cpus), ctx.nowNs, period, phase);
    }
};

class K8Thermtrip : public LiveRegister {
public:
    // sensor: the only sensor that reads, or -1 for both. notReadyFromNs: from this simulated
    // time on the degree byte reads 0xFF (sensor not ready); 0 never.
    K8Thermtrip(Swing swing, bool quarters, int sensor, int firstCpu, uint64_t base, uint64_t notReadyFromNs)
        : swing_(swing),
          quarters_(quarters),
          sensor_(sensor),
          firstCpu_(firstCpu),
          base_(base & ~(kK8TempMask | kSelectBits)),
          notReadyFromNs_(notReadyFromNs) {}

    uint64_t Read(const LiveContext& ctx) override {
        const int core = (select_ >> kCoreSelectBit) & 1 ? 0 : 1;
        const int sensor = static_cast<int>((select_ >> kSensorSelectBit) & 1);
        uint64_t raw = 0;
        if (sensor_ < 0 || sensor == sensor_) {
            double t = swing_.At(ctx, {firstCpu_ + core}, 0.21 * core + 0.05 * sensor);
            raw = static_cast<uint64_t>(std::clamp(std::round((t + kK8TempOffset) * kK8TempSteps), 0.0, kK8TempLimit));
            if (!quarters_) raw &= kK8WholeDegreeMask;
        }
        if (notReadyFromNs_ != 0 && ctx.nowNs >= notReadyFromNs_) {
            raw = kK8NotReady;
        }
        return base_ | select_ | (raw << kK8TempShift);
    }

    bool Write(const LiveContext&, uint64_t value) override {
        select_ = value & kSelectBits;
        return true;
    }

private:
    Swing swing_;
    bool quarters_;
    int sensor_;
    int firstCpu_;
    uint64_t base_;
    uint64_t notReadyFromNs_;
    uint64_t select_ = 0;
};

class ReportedTemperature : public LiveRegister {
public:
    ReportedTemperature(Swing swing, double phase, std::vector<int> cpus, uint64_t base)
        : swing_(swing), phase_(phase), cpus_(std::move(cpus)), base_(base & ~kReportedMask) {}

    uint64_t Read(const LiveContext& ctx) override {
        double steps = std::round(swing_.At(ctx, cpus_, phase_) * kReportedSteps);
        return base_ | (static_cast<uint64_t>(std::clamp(steps, 0.0, kReportedLimit)) << kReportedShift);
    }

    bool Write(const LiveContext&, uint64_t) override { return true; }

private:
    Swing swing_;
    double phase_;
    std::vector<int> cpus_;
    uint64_t base_;
};

Swing SwingOf(const LiveParams& p) {
    double period = p.Number("period", 40);
    return Swing{p.Number("min", 35), p.Number("max", 50), period > 0 ? period : 40};
}

const bool k8Registered = RegisterLiveKind("k8-thermtrip", [](const LiveParams& p, int) {
    const std::string sensor = p.Text("sensor", "both");
    int only = -1;
    if (sensor == "0" || sensor == "1") {
        only = sensor == "1" ? 1 : 0;
    } else if (sensor != "both") {
        throw std::runtime_error("k8-thermtrip: sensor is both, 0 or 1");
    }
    return std::make_unique<K8Thermtrip>(SwingOf(p), p.Integer("quarters", 1) != 0, only,
                                         static_cast<int>(p.Integer("first-cpu", 0)), p.Integer("base", 0),
                                         static_cast<uint64_t>(p.Number("not-ready-from", 0) * 1e9));
});

const bool reportedRegistered = RegisterLiveKind("reported-temperature", [](const LiveParams& p, int) {
    std::vector<int> cpus;
    for (uint64_t cpu : ParseList(p.Text("cpus", ""))) cpus.push_back(static_cast<int>(cpu));
    return std::make_unique<ReportedTemperature>(SwingOf(p), p.Number("phase", 0), std::move(cpus),
                                                 p.Integer("base", 0));
});

}  // namespace

}  // namespace sim
