// Digital thermal sensor readouts (IA32_THERM_STATUS 0x19C, IA32_PACKAGE_THERM_STATUS
// 0x1B1): bits 22:16 hold TjMax minus the temperature, which moves slowly between min and
// max degrees, each processor a little out of phase with the others. Other bits come from
// base (bit 31 = reading valid on 0x19C).
//   msr 0x19C live thermal tjmax=100 min=34 max=62 [period=40] [base=0x88000000]
#include <algorithm>
#include <cmath>

#include "sim/live_register.h"
#include "sim/machine.h"

namespace sim {

namespace {

constexpr unsigned kReadoutShift = 16;
constexpr uint64_t kReadoutMask = 0x7Full << kReadoutShift;
constexpr double kPi = 3.14159265358979323846;

class ThermalReadout : public LiveRegister {
public:
    ThermalReadout(uint64_t base, double tjmax, double min, double max, double periodSeconds, int cpu)
        : base_(base & ~kReadoutMask), tjmax_(tjmax), min_(min), max_(max), period_(periodSeconds), cpu_(cpu) {}

    uint64_t Read(const LiveContext& ctx) override {
        double phase = 2 * kPi * (ctx.nowNs / 1e9 / period_ + cpu_ * 0.13);
        double temperature = min_ + (max_ - min_) * (0.5 + 0.5 * std::sin(phase));
        double readout = std::clamp(std::round(tjmax_ - temperature), 0.0, 127.0);
        return base_ | (static_cast<uint64_t>(readout) << kReadoutShift);
    }

private:
    uint64_t base_;
    double tjmax_, min_, max_, period_;
    int cpu_;
};

const bool registered = RegisterLiveKind("thermal", [](const LiveParams& p, int cpu) {
    double period = p.Number("period", 40);
    return std::make_unique<ThermalReadout>(p.Integer("base", 0x88000000), p.Number("tjmax", 100), p.Number("min", 35),
                                            p.Number("max", 60), period > 0 ? period : 40, cpu);
});

}  // namespace

}  // namespace sim
