/*
 * Builds a thread record's two non-owning slot indexes: registerList holds every register slot,
 * with triples expanded to their three slots, and tripleList holds slot 0 of each triple.
 */
#include "engine/intel_thread_record.h"

#include <initializer_list>

namespace {

// Consecutive slots starting at first: count 1 for a single register, 3 for a triple.
struct SlotRun {
    GPRegInfo* first;
    int count;
};

}  // namespace

void IntelThreadRecord::RegisterSlots() {
    // Clearing first keeps repeated calls from duplicating entries.
    registerList.Clear();
    tripleList.Clear();
    // Ascending MSR number; perfLimitReasons (0x690 or 0x64F) last.
    const std::initializer_list<SlotRun> byMsr = {
        {&platformIdMsr, 1},       {&apicBaseMsr, 1},         {&powerOnConfigMsr, 1},
        {&busFrequencyIdMsr, 1},   {&microcodeMsr, 1},        {&fsbFrequencyMsr, 1},
        {&platformInfoMsr, 1},     {mperf, 3},                {aperf, 3},
        {&extConfigMsr, 1},        {&cacheControlMsr, 1},     {&ocMailboxMsr, 1},
        {perfStatus, 3},           {&perfControl, 1},         {&clockModulation, 1},
        {&thermInterrupt, 1},      {thermStatus, 3},          {&miscEnable, 1},
        {&temperatureTarget, 1},   {&turboPowerLimitMsr, 1},  {&turboRatioLimit, 1},
        {&turboRatioLimit1, 1},    {&turboRatioLimit2, 1},    {packageThermStatus, 3},
        {&packageThermInterrupt, 1}, {fixedCounter1, 3},      {fixedCounter2, 3},
        {&perfCapabilities, 1},    {&fixedCounterControl, 1}, {&globalStatus, 1},
        {&globalControl, 1},       {&raplPowerUnit, 1},       {&packagePowerLimit, 1},
        {packageEnergy, 3},        {&packagePowerInfo, 1},    {dramEnergy, 3},
        {pp0Energy, 3},            {pp1Energy, 3},            {&turboActivationRatio, 1},
        {&perfLimitReasons, 1},
    };
    // Each run expands in place, so a triple's three slots sit next to each other in registerList.
    for (const SlotRun& run : byMsr) {
        for (int i = 0; i < run.count; ++i) {
            registerList.Add(run.first + i, false);
        }
    }
    // The arrays decay to their slot 0, listed in the same order as in byMsr.
    for (GPRegInfo* triple : {mperf, aperf, perfStatus, thermStatus, packageThermStatus, fixedCounter1,
                              fixedCounter2, packageEnergy, dramEnergy, pp0Energy, pp1Energy}) {
        tripleList.Add(triple, false);
    }
}
