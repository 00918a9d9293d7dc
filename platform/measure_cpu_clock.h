// The processor clock, measured by counting time-stamp-counter ticks across an interval
// timed by a reference timer.
#pragma once

class IHwTimer;

// Reference ticks the busy-waiting measurement lasts, counted from Start.
inline constexpr unsigned long long kBusyWaitWindowTicks = 5000;

// MHz. With busyWait the window lasts kBusyWaitWindowTicks of the timer, polled without
// sleeping; otherwise it sleeps 1000 microseconds. 0 when the timer cannot be started or
// measured no time.
float MeasureCpuClock(IHwTimer* timer, bool busyWait);
