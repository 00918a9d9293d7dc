#include "app/stop_signals.h"

#include <ncurses.h>

#include <csignal>
#include <cstring>

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t suspendRequested = 0;
volatile sig_atomic_t continued = 0;

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // One ending signal at a time: the handler of one never runs inside another's.
    for (int ending : kEndingSignals) {
        sigaddset(&action.sa_mask, ending);
    }
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void OnSuspend(int /*signal*/) {
    suspendRequested = 1;
}

void OnContinue(int /*signal*/) {
    continued = 1;
}

}  // namespace

void OnStopSignal(int signal) {
    if (stopSignal != 0) {
        // Already ending and asked again: whoever sends it twice wants it gone now. Locks left
        // counted are given back by the next program that opens them.
        std::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    stopSignal = signal;
}

void InstallStopSignals(bool interruptReads) {
    for (int signal : kEndingSignals) {
        Install(signal, OnStopSignal, interruptReads ? 0 : SA_RESTART);
    }
}

void InstallSuspendSignals() {
    Install(SIGTSTP, OnSuspend, 0);
    Install(SIGCONT, OnContinue, 0);
}

void RemoveSuspendSignals() {
    std::signal(SIGTSTP, SIG_DFL);
}

int StopSignal() {
    return stopSignal;
}

int StopSignalExitStatus() {
    return 128 + stopSignal;
}

bool TakeSuspendRequest() {
    if (suspendRequested == 0) {
        return false;
    }
    suspendRequested = 0;
    return true;
}

bool TakeContinued() {
    if (continued == 0) {
        return false;
    }
    continued = 0;
    return true;
}

void SuspendDisplay() {
    endwin();
    // Stopped with the default action, as the shell expects of Ctrl-Z; the handler comes back
    // once the process runs again.
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    InstallSuspendSignals();
    // The shell wrote over the screen meanwhile: the next refresh repaints all of it.
    refresh();
    clearok(curscr, TRUE);
}
