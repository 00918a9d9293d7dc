// The once-a-second refresh timer. The SIGALRM handler only flags the tick; the key loop
// wakes on it (the signal interrupts its read) and does the refresh outside the handler, so
// no driver request, allocation or ncurses call ever runs inside a signal handler.
#pragma once

#include <sys/time.h>

// Installs handler for SIGALRM (no SA_RESTART) and arms ITIMER_REAL with intervalMs as the
// first expiry and the period. 0 on success, -1 on failure (errno as the call set it).
int start_timer(int intervalMs, itimerval& timer, void (*handler)(int));

// Disarms the timer; 0 on success, -1 on failure.
int stop_timer(itimerval& timer);

// The SIGALRM handler: flags a pending refresh while the display is running.
void OnTimer(int signal);

// True once per flagged tick (clears the flag).
bool TakeTick();
