/*
 * Arms a periodic SIGALRM whose handler only sets a sig_atomic_t flag while the display runs, and
 * the key loop consumes each tick once through TakeTick. start_timer must come before any tick
 * arrives, and stop_timer disarms the same ITIMER_REAL.
 */
#include "app/refresh_timer.h"

#include "app/display_state.h"

#include <csignal>
#include <cstring>

namespace {

volatile sig_atomic_t tickPending = 0;

}  // namespace

int start_timer(int intervalMs, itimerval& timer, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (sigaction(SIGALRM, &action, nullptr) != 0) {
        return -1;
    }
    timer.it_value.tv_sec = intervalMs / 1000;
    // The milliseconds are split into whole seconds and microseconds, so 1500 ms gives 1 s and
    // 500000 us.
    timer.it_value.tv_usec = (intervalMs % 1000) * 1000;
    timer.it_interval = timer.it_value;
    return setitimer(ITIMER_REAL, &timer, nullptr) == 0 ? 0 : -1;
}

int stop_timer(itimerval& timer) {
    timer.it_value.tv_sec = 0;
    timer.it_value.tv_usec = 0;
    timer.it_interval.tv_sec = 0;
    timer.it_interval.tv_usec = 0;
    return setitimer(ITIMER_REAL, &timer, nullptr) == 0 ? 0 : -1;
}

void OnTimer(int /*signal*/) {
    if (Display().running == 0) {
        return;
    }
    tickPending = 1;
}

bool TakeTick() {
    if (tickPending == 0) {
        return false;
    }
    tickPending = 0;
    return true;
}
