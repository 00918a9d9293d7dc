#include "platform/measure_cpu_clock.h"

#include <unistd.h>
#include <x86intrin.h>

#include <cstdint>

#include "platform/hw_timer.h"

namespace {

constexpr unsigned kSleepWindowUs = 1000;
constexpr double kHzPerMHz = 1000000.0;

}  // namespace

float MeasureCpuClock(IHwTimer* timer, bool busyWait) {
    // A timer that cannot start would never advance: polling it would wait forever.
    if (timer == nullptr || !timer->Start()) {
        return 0.0f;
    }
    const uint64_t t0 = __rdtsc();
    if (busyWait) {
        // Each poll restarts the delta at the current count, so the sum is the time since Start.
        uint64_t waited = 0;
        while (waited < kBusyWaitWindowTicks) {
            waited += timer->GetDelta();
        }
    } else {
        usleep(kSleepWindowUs);
    }
    timer->Stop();
    const uint64_t t1 = __rdtsc();

    const double seconds = timer->ToSeconds(timer->GetElapsedTicks());
    if (seconds <= 0.0) {
        return 0.0f;
    }
    return static_cast<float>(static_cast<float>(t1 - t0) / seconds / kHzPerMHz);
}
