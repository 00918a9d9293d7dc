/*
 * Runs the logging mode: it opens the output, initialises the system with start-up messages sent
 * to standard error, measures the processor clock once, builds the readings over the packages and
 * writes a header only when the output starts empty. It then loops on an absolute monotonic
 * schedule: advance the deadline by one interval, sleep until it, update all packages and write
 * one record. The loop stops at the count, on an ending signal or on a write error. Every return
 * after initialisation goes through Ended, which destroys the systems and turns a received signal
 * into that signal's exit status.
 */
#include "app/log_run.h"

#include "app/driver_path.h"
#include "app/log_format.h"
#include "app/log_output.h"
#include "app/log_readings.h"
#include "app/program.h"
#include "app/startup_check.h"
#include "app/stop_signals.h"
#include "model/system.h"
#include "platform/measure_cpu_clock.h"
#include "platform/optimal_hw_timer.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace {

// Adds an interval of zero or more milliseconds. The remainder part is under one second, so one
// carry is enough: 999,999,999 ns plus 2 ms gives 1,001,999,999 ns, which becomes one more second
// and 1,999,999 ns.
void Advance(timespec& at, int64_t milliseconds) {
    at.tv_sec += static_cast<time_t>(milliseconds / 1000);
    at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
}

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Sleeps until the time (monotonic clock) or an ending signal; false after the signal.
bool SleepUntil(const timespec& at) {
    // An EINTR retries the same absolute deadline, so a signal that does not end the run does not
    // shorten the interval. Any other result ends the wait, and the signal is checked again
    // because it may have arrived just then.
    while (StopSignal() == 0) {
        const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        if (result != EINTR) {
            return StopSignal() == 0;
        }
    }
    return false;
}

// When a signal has arrived, the status passed in is replaced by the signal's exit status, even
// kExitOk or kExitFailed.
int Ended(int status) {
    DestroySystems();
    return StopSignal() != 0 ? StopSignalExitStatus() : status;
}

}  // namespace

int RunLog(const LogOptions& options, bool kernelInterfaces) {
    std::string error;
    auto output = LogOutput::Open(options.output, options.format == LogFormat::OpenMetrics, error);
    if (!output) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitFailed;
    }
    // Standard output carries only records: what the start-up has to say goes to stderr.
    ChooseDriverPath(kernelInterfaces, std::cerr, false);
    const StartupResult started = InitialiseSystem();
    if (!started.ok) {
        std::fprintf(stderr, "ardentis: Initializing... Failed\n%s\n", started.reason.c_str());
        return Ended(kExitFailed);
    }
    System* system = System::Instance();
    // The clock the monitor measures at start-up, shown where no multiplier gives one.
    OptimalHwTimer hwTimer(system->GetKernel());
    // If the hardware timer cannot be set up, the measured clock is 0, which the readings take as
    // no measurement.
    const float measuredClock = hwTimer.Init() ? MeasureCpuClock(&hwTimer, true) : 0.0f;
    UpdateAllPackages();
    // A signal during start-up returns through Ended, so the exit status is the signal's own
    // rather than kExitFailed.
    if (StopSignal() != 0) {
        return Ended(kExitFailed);
    }
    // MHz becomes thousandths of a MHz and the fraction beyond that is truncated, e.g. 3600.5 MHz
    // gives 3600500.
    const LogReadings readings(system->GetPackages(), static_cast<int64_t>(measuredClock * 1000.0f));
    const auto formatter = MakeLogFormatter(options.format, readings);
    // An output that already holds data gets no second header, and an empty header writes nothing.
    if (output->StartsEmpty()) {
        const std::string header = formatter->Header();
        error = header.empty() ? std::string() : output->Write(header);
    }

    timespec next{};
    // The schedule starts now, so the first record comes one full interval after start.
    clock_gettime(CLOCK_MONOTONIC, &next);
    // A count of 0 means no limit. A failed header write leaves error set, so the loop never runs.
    for (int64_t written = 0; error.empty() && (options.count == 0 || written < options.count); ++written) {
        Advance(next, options.intervalMs);
        if (!SleepUntil(next)) {
            break;
        }
        UpdateAllPackages();
        // The record is written before the signal check, so a signal that arrives during the
        // update still gets its record finished.
        error = output->Write(formatter->Record(readings.Take()));
        if (StopSignal() != 0) {
            break;
        }
        // A refresh slower than the interval starts the next interval now, without catching up.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (Before(next, now)) {
            next = now;
        }
    }
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return Ended(kExitFailed);
    }
    return Ended(kExitOk);
}
