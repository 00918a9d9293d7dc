// The clock-measurement threads of CIntel: a manager that starts one sampling thread per
// logical processor and re-enables the frequency counters after full passes, and the
// samplers that turn the fixed performance counters into each processor's effective clock.
//
// Every register access of these threads is made under hardwareLock, like the passes of the
// main thread. Each thread pins itself with an AffinityHelper of its own. The destructor sets
// stopRequested, which also wakes the threads from their sleeps; the manager joins every
// sampler before it ends, and the destructor joins the manager.
#include "engine/intel.h"

#include "engine/intel_msr.h"
#include "platform/affinity_helper.h"
#include "platform/cpuid_mutex.h"
#include "platform/trace.h"

#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

using namespace ardentis::intel;

namespace {

constexpr auto kSamplePeriod = std::chrono::milliseconds(500);
constexpr auto kManagerPeriod = std::chrono::seconds(2);
// Samples averaged into one published value.
constexpr int kSamplesPerPublication = 2;

// The first wake-up of a sampler: on the grid of sample periods of the monotonic clock, at
// least one period ahead. Every sampler keeps to the same grid, so they all wake at the same
// instants: the system serves their timers with one expiry, and a processor that woke for one
// runs the others in the same go instead of waking from idle for each.
StopSignal::Clock::time_point FirstWake(StopSignal::Clock::time_point now) {
    const auto period = std::chrono::duration_cast<StopSignal::Clock::duration>(kSamplePeriod);
    const auto ahead = now.time_since_epoch() + period;
    return StopSignal::Clock::time_point((ahead / period + 1) * period);
}

// One reading of the counter pair; the reference counter is read first.
struct CounterPair {
    uint64_t reference = 0;
    uint64_t counter = 0;
};

}  // namespace

void CIntel::StartClockManager() {
    for (int index = 0; index < recordCount_; ++index) {
        records[index].effectiveClock.store(states[index].ratedFrequency);
    }
    // Seeds the engine's bus clock when the full pass could not measure one.
    GetClockInfo(0);
    ardentis::Trace("Create ClockThreadManager");
    try {
        clockManager = std::thread(&CIntel::RunClockManager, this);
    } catch (const std::system_error&) {
        // Without a manager thread the effective clocks stay at the rated frequency.
    }
}

std::unique_ptr<ClockThreadData> CIntel::MakeClockThreadData(const CThreadIndex::CThreadInfo& info) {
    const int index = IndexOfProcessor(info.cpu);
    auto data = std::make_unique<ClockThreadData>();
    data->engine = this;
    data->index = index;
    data->counterMsr = kMsrFixedCounter1;
    data->referenceMsr = kMsrFixedCounter2;
    data->output = &records[index].effectiveClock;
    std::memcpy(data->extension, info.extension, sizeof(data->extension));
    const IntelThreadState& s = states[index];
    if (busClock.load() == 0.0f && s.invariantTsc && s.crystalClock > 0.0f) {
        // Reference cycles counted at the crystal clock.
        data->clock = s.tscClock;
    } else if (s.invariantTsc) {
        // Reference cycles counted at the base clock: the default multiplier times the bus.
        data->clock.defaultMultiplier = s.clockBlock.defaultMultiplier;
    }
    return data;
}

void CIntel::RunClockManager() {
    ardentis::Trace("Enter ClockThreadManager");
    AffinityHelper pinning;
    std::vector<std::thread> samplers;
    if (hardwareLock->Lock(-1)) {
        ardentis::Trace("Lock success");
        pinning.SaveAffinity();
        for (const auto& [package, threads] : threadIndex->GetPackageMap()) {
            for (const CThreadIndex::CThreadInfo& info : threads) {
                const int index = IndexOfProcessor(info.cpu);
                if (!IsValidThread(index)) {
                    continue;
                }
                pinning.SetAffinity(info.cpu);
                EnableFrequencyCounters(index);
                try {
                    samplers.emplace_back(&CIntel::RunClockSampler, this, MakeClockThreadData(info));
                } catch (const std::system_error&) {
                    // The system refused another thread: this processor keeps its rated clock.
                }
            }
        }
        pinning.RestoreAffinity();
        hardwareLock->Unlock();
    }

    while (!stopRequested.IsRequested()) {
        if (clockCountersStale.load() && hardwareLock->Lock(-1)) {
            pinning.SaveAffinity();
            for (const auto& [package, threads] : threadIndex->GetPackageMap()) {
                for (const CThreadIndex::CThreadInfo& info : threads) {
                    pinning.SetAffinity(info.cpu);
                    EnableFrequencyCounters(IndexOfProcessor(info.cpu));
                }
            }
            pinning.RestoreAffinity();
            clockCountersStale.store(false);
            hardwareLock->Unlock();
        }
        stopRequested.SleepFor(kManagerPeriod);
    }

    for (std::thread& sampler : samplers) {
        sampler.join();
    }
    ardentis::Trace("Leave ClockThreadManager");
}

void CIntel::RunClockSampler(std::unique_ptr<ClockThreadData> data) {
    double accumulated = data->output->load();
    int count = 0;
    AffinityHelper pinning;
    pinning.SetAffinity(static_cast<uint64_t>(data->index));

    // A lock that cannot be taken now never will be: such a sampler does not measure.
    const bool started = hardwareLock->Lock(-1);
    if (started) {
        hardwareLock->Unlock();
    }

    // Reads the pair under hardwareLock; false when the lock or a read fails.
    auto readPair = [&](CounterPair* pair) {
        if (!hardwareLock->Lock(-1)) {
            return false;
        }
        GPRegInfo reference, counter;
        const bool referenceRead = ReadRegister(data->index, &reference, data->referenceMsr);
        const bool counterRead = ReadRegister(data->index, &counter, data->counterMsr);
        hardwareLock->Unlock();
        pair->reference = SlotValue(reference);
        pair->counter = SlotValue(counter);
        return referenceRead && counterRead;
    };

    CounterPair previous;
    bool ok = readPair(&previous);
    // The wake-ups keep to a fixed grid: the time spent reading does not add up into drift.
    auto wake = FirstWake(StopSignal::Clock::now());
    while (started && !stopRequested.IsRequested()) {
        CounterPair now;
        ok = readPair(&now) && ok;
        if (ok) {
            // A counter that did not advance (stopped or wrapped), or a reference that did
            // not, gives no sample for this period.
            if (now.counter > previous.counter && now.reference > previous.reference) {
                const double ratio = static_cast<double>(now.counter - previous.counter) /
                                     static_cast<double>(now.reference - previous.reference);
                const float reference = data->ReferenceClock() != 0.0f ? data->ReferenceClock() : busClock.load();
                accumulated += static_cast<double>(data->Factor()) * ratio * static_cast<double>(reference);
                if (count == 0) {
                    data->output->store(static_cast<float>(accumulated / kSamplesPerPublication));
                    accumulated = 0.0;
                }
                count = (count + 1) % kSamplesPerPublication;
            }
            previous = now;
        }
        stopRequested.SleepUntil(wake);
        const auto woke = StopSignal::Clock::now();
        wake += kSamplePeriod;
        if (wake <= woke) {
            wake = woke + kSamplePeriod;  // fell behind (a long wait for the lock): no catching up
        }
    }
}
