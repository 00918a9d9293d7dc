// Counters that advance with time: "counter" at a fixed rate (time-stamp counters, timers)
// and "busy-counter" at a rate scaled by the processor's load (APERF, MPERF and the fixed
// performance counters, which do not count while the processor is idle).
//   msr 0x10 live counter hz=3.8e9 [bits=64] [start=0]
//   msr 0xE8 live busy-counter hz=4.7e9 [bits=64] [start=0]
#include <cmath>

#include "sim/live_register.h"
#include "sim/machine.h"

namespace sim {

namespace {

class BusyCounter : public CounterRegister {
public:
    using CounterRegister::CounterRegister;

protected:
    uint64_t RawCounts(const LiveContext& ctx) const override {
        double busy = ctx.machine.cpus.at(ctx.cpu).load.BusySecondsSinceStart(ctx.nowNs);
        return static_cast<uint64_t>(std::fmod(busy * hz_, 18446744073709551616.0));
    }
};

const bool counterRegistered = RegisterLiveKind("counter", [](const LiveParams& p, int) {
    return std::make_unique<CounterRegister>(p.Number("hz", 1e9), static_cast<unsigned>(p.Integer("bits", 64)),
                                             p.Integer("start", 0));
});

const bool busyCounterRegistered = RegisterLiveKind("busy-counter", [](const LiveParams& p, int) {
    return std::make_unique<BusyCounter>(p.Number("hz", 1e9), static_cast<unsigned>(p.Integer("bits", 64)),
                                         p.Integer("start", 0));
});

}  // namespace

}  // namespace sim
