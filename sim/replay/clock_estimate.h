// What a dump lets one estimate about the rates of the machine's moving registers: the nominal
// clock (time-stamp counter, MPERF, reference cycles), the clock the processors ran at (APERF,
// core cycles), the bus and APIC timer clocks and the thermal design power. Each estimate
// names where it came from, for the comments of the machine description.
#pragma once

#include <string>

#include "sim/replay/register_dump.h"

namespace replay {

struct Estimate {
    double value = 0;    // Hz for clocks, watts for power
    std::string source;  // "CPUID leaf 0x16", "the brand string", "a default", ...
};

struct ClockEstimate {
    Estimate nominalHz;
    Estimate coreHz;
    Estimate busHz;
    Estimate apicHz;
    Estimate tdpWatts;
};

ClockEstimate EstimateClocks(const RegisterDump& dump);

}  // namespace replay
