// RAPL energy-status counters (MSRs 0x611, 0x619, 0x639, 0x641, ...): 32 bits of energy in
// the units that the power unit MSR (0x606 bits 12:8, 1/2^n joules) gives, advancing with
// a power figure: watts when idle plus load-watts at full load of the processors it follows
// (every processor, or those of cpus=LIST: one socket's counter follows that socket's).
//   msr 0x611 live energy watts=12 load-watts=80 [unit-msr=0x606] [start=0] [cpus=0-7]
#include <cmath>

#include "sim/description_words.h"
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
    EnergyCounter(double watts, double loadWatts, uint32_t unitMsr, uint64_t start, std::vector<int> cpus)
        : watts_(watts), loadWatts_(loadWatts), unitMsr_(unitMsr), offset_(start), cpus_(std::move(cpus)) {}

    uint64_t Read(const LiveContext& ctx) override { return (Joules(ctx) + offset_) & 0xFFFFFFFFull; }

    void Override(const LiveContext& ctx, uint64_t value) override { offset_ = value - Joules(ctx); }

private:
    // Energy since the machine was loaded, in the counter's units.
    uint64_t Joules(const LiveContext& ctx) const {
        const Machine& m = ctx.machine;
        double seconds = ctx.nowNs / 1e9;
        double busy = 0;
        size_t count = 0;
        if (cpus_.empty()) {
            for (const Cpu& cpu : m.cpus) busy += cpu.load.BusySecondsSinceStart(ctx.nowNs);
            count = m.cpus.size();
        }
        for (int c : cpus_) {
            if (c < 0 || static_cast<size_t>(c) >= m.cpus.size()) continue;
            busy += m.cpus[static_cast<size_t>(c)].load.BusySecondsSinceStart(ctx.nowNs);
            count++;
        }
        double joules = watts_ * seconds + (count == 0 ? 0.0 : loadWatts_ * busy / count);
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
    std::vector<int> cpus_;
};


const bool registered = RegisterLiveKind("energy", [](const LiveParams& p, int) {
    return std::make_unique<EnergyCounter>(p.Number("watts", 10), p.Number("load-watts", 0),
                                           static_cast<uint32_t>(p.Integer("unit-msr", kPowerUnitMsr)),
                                           p.Integer("start", 0), ParseProcessorList(p.Text("cpus", "")));
});

}  // namespace

}  // namespace sim
