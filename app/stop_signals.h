// The signals that end or suspend the program from outside: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT end it the way 'q' does (exit status 128 + the signal); SIGTSTP and SIGCONT suspend
// and resume the display. The handlers only flag; the start-up steps and the key loop look at
// the flags and do the work outside the handler.
#pragma once

// Installs the handlers of the four ending signals. During start-up (interruptReads false)
// interrupted calls restart, so no step fails half-way; while the key loop waits for a key
// (true) the signal interrupts the read and the loop ends at once. A second ending signal
// while the first is still being handled ends the program the default way.
void InstallStopSignals(bool interruptReads);
// Installs the SIGTSTP and SIGCONT handlers of the live display (after the terminal set-up,
// which would otherwise install its own).
void InstallSuspendSignals();
// Gives SIGTSTP its default action again (after the display ended).
void RemoveSuspendSignals();

// The ending signal received, 0 when none.
int StopSignal();
// 128 + StopSignal(): the exit status after an ending signal.
int StopSignalExitStatus();

// True once after SIGTSTP (clears the flag).
bool TakeSuspendRequest();
// True once after SIGCONT (clears the flag).
bool TakeContinued();
// Leaves the terminal as it was before the display, stops the process as SIGTSTP would and,
// once continued, takes the terminal back; the caller then redraws everything.
void SuspendDisplay();

// The signal handler itself (exposed for tests).
void OnStopSignal(int signal);
