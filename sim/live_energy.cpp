// RAPL energy-status counters (MSRs 0x611, 0x619, 0x639, 0x641, ...): 32 bits of energy in
// the units that the power unit MSR (0x606 bits 12:8, 1/2^n joules) gives, advancing with
// a power figure: watts when idle plus load-watts at full load of every processor.
//   msr 0x611 live energy watts=12 load-watts=80 [unit-msr=0x606] [start=0]
#include <cmath>

#include "sim/live_register.h"
#include "sim/machine.h"

namespace sim {

namespace {

constexpr uint32_t kPowerUnitMsr = 0x606;
constexpr unsigned kEnergyUnitShift = 8;
constexpr uint64_t kEnergyUnitMask = 0x1F;
constexpr unsigned kDefaultEnergyUnit = 14;  // 61 µJ

class EnergyCounter : public LiveRegister {
public:
    EnergyCounter(double watts, double loadWatts, uint32_t unitMsr, uint64_t start)
        : watts_(watts), loadWatts_(loadWatts), unitMsr_(unitMsr), offset_(start) {}

    uint64_t Read(const LiveContext& ctx) override { return (Joules(ctx) + offset_) & 0xFFFFFFFFull; }

    void Override(const LiveContext& ctx, uint64_t value) override { offset_ = value - Joules(ctx); }

private:
    // Energy since the machine was loaded, in the counter's units.
    uint64_t Joules(const LiveContext& ctx) const {
        const Machine& m = ctx.machine;
        double seconds = ctx.nowNs / 1e9;
        double busy = 0;
        for (const Cpu& cpu : m.cpus) busy += cpu.load.BusySecondsSinceStart(ctx.nowNs);
        double joules = watts_ * seconds + (m.cpus.empty() ? 0.0 : loadWatts_ * busy / m.cpus.size());
        return static_cast<uint64_t>(std::fmod(joules * std::ldexp(1.0, static_cast<int>(Unit(ctx))), 4294967296.0));
    }

    unsigned Unit(const LiveContext& ctx) const {
        const auto& msrs = ctx.machine.cpus.at(ctx.cpu).msrs;
        auto it = msrs.find(unitMsr_);
        if (it == msrs.end() || it->second.live) return kDefaultEnergyUnit;
        return static_cast<unsigned>((it->second.value >> kEnergyUnitShift) & kEnergyUnitMask);
    }

    double watts_, loadWatts_;
    uint32_t unitMsr_;
    uint64_t offset_ = 0;
};

const bool registered = RegisterLiveKind("energy", [](const LiveParams& p, int) {
    return std::make_unique<EnergyCounter>(p.Number("watts", 10), p.Number("load-watts", 0),
                                           static_cast<uint32_t>(p.Integer("unit-msr", kPowerUnitMsr)),
                                           p.Integer("start", 0));
});

}  // namespace

}  // namespace sim
