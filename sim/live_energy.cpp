// RAPL energy-status counters (MSRs 0x611, 0x619, 0x639, 0x641, ...): 32 bits of energy in
// the units that the power unit MSR (0x606 bits 12:8, 1/2^n joules) gives, advancing with
// a power figure: watts when idle plus load-watts at full load of the processors it follows
// (every processor, or those of cpus=LIST: one socket's counter follows that socket's). With
// follows=smu the figure is the package power of the SMU whose core slots include the
// processor (its SoC and its cores, as the PM table shows them), with follows=smu-core the
// power of the processor's own core slot, so that the package never draws less than its
// cores; the energy then advances by that power between two reads. A processor that no SMU
// slot follows (a second thread of a core) counts with watts and load-watts.
//   msr 0x611 live energy watts=12 load-watts=80 [unit-msr=0x606] [start=0] [cpus=0-7]
//   msr 0xC001029B live energy follows=smu unit-msr=0xC0010299
//   msr 0xC001029A live energy follows=smu-core watts=0.4 load-watts=7 unit-msr=0xC0010299
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "sim/description_words.h"
#include "sim/live_register.h"
#include "sim/machine.h"
#include "sim/node_figures.h"

namespace sim {

namespace {

constexpr uint32_t kPowerUnitMsr = 0x606;
constexpr unsigned kEnergyUnitShift = 8;
constexpr uint64_t kEnergyUnitMask = 0x1F;
constexpr unsigned kDefaultEnergyUnit = 14;  // 61 µJ

class EnergyCounter : public LiveRegister {
public:
    enum class Follows { Load, SmuPackage, SmuCore };

    EnergyCounter(double watts, double loadWatts, Follows follows, uint32_t unitMsr, uint64_t start,
                  std::vector<int> cpus)
        : watts_(watts), loadWatts_(loadWatts), follows_(follows), unitMsr_(unitMsr), offset_(start),
          cpus_(std::move(cpus)) {}

    uint64_t Read(const LiveContext& ctx) override { return (Joules(ctx) + offset_) & 0xFFFFFFFFull; }

    void Override(const LiveContext& ctx, uint64_t value) override { offset_ = value - Joules(ctx); }

private:
    // Energy since the machine was loaded, in the counter's units.
    uint64_t Joules(const LiveContext& ctx) {
        const Machine& m = ctx.machine;
        double joules = 0;
        if (std::optional<double> watts = Followed(ctx)) {
            if (ctx.nowNs > followedNs_) followedJoules_ += *watts * static_cast<double>(ctx.nowNs - followedNs_) / 1e9;
            followedNs_ = std::max(followedNs_, ctx.nowNs);
            joules = followedJoules_;
        } else {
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
            joules = watts_ * seconds + (count == 0 ? 0.0 : loadWatts_ * busy / count);
        }
        return static_cast<uint64_t>(std::fmod(joules * std::ldexp(1.0, static_cast<int>(Unit(ctx))), 4294967296.0));
    }

    // The SMU's power figure the counter follows now; nothing when it follows the load.
    std::optional<double> Followed(const LiveContext& ctx) const {
        switch (follows_) {
            case Follows::SmuPackage: return PackageWattsFor(ctx, ctx.cpu);
            case Follows::SmuCore: return CoreWattsFor(ctx, ctx.cpu);
            case Follows::Load: break;
        }
        return std::nullopt;
    }

    unsigned Unit(const LiveContext& ctx) const {
        const auto& msrs = ctx.machine.cpus.at(ctx.cpu).msrs;
        auto it = msrs.find(unitMsr_);
        if (it == msrs.end() || it->second.live) return kDefaultEnergyUnit;
        return static_cast<unsigned>((it->second.value >> kEnergyUnitShift) & kEnergyUnitMask);
    }

    double watts_, loadWatts_;
    Follows follows_;
    uint32_t unitMsr_;
    uint64_t offset_ = 0;
    std::vector<int> cpus_;
    // Following the SMU: the energy up to the last read, and its time.
    double followedJoules_ = 0;
    uint64_t followedNs_ = 0;
};

const bool registered = RegisterLiveKind("energy", [](const LiveParams& p, int) {
    const std::string follows = p.Text("follows", "load");
    static const std::map<std::string, EnergyCounter::Follows> kFollows = {
        {"load", EnergyCounter::Follows::Load},
        {"smu", EnergyCounter::Follows::SmuPackage},
        {"smu-core", EnergyCounter::Follows::SmuCore}};
    auto followed = kFollows.find(follows);
    if (followed == kFollows.end()) throw std::runtime_error("energy: follows is load, smu or smu-core");
    return std::make_unique<EnergyCounter>(p.Number("watts", 10), p.Number("load-watts", 0), followed->second,
                                           static_cast<uint32_t>(p.Integer("unit-msr", kPowerUnitMsr)),
                                           p.Integer("start", 0), ParseProcessorList(p.Text("cpus", "")));
});

}  // namespace

}  // namespace sim
