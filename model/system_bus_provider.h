// The bus (base) clock of the machine: the driver's local-APIC measurement, or, when that
// gives nothing, the processor clock divided by the base multiplier.
#pragma once

#include "platform/optimal_hw_timer.h"

#include <memory>

class CpuHardwareProvider;
class IKernelMode;

class SystemBusProvider {
public:
    // skipMeasurement: with a provider at hand, go straight to the processor-clock fallback.
    // waitOnTimer: the fallback measures by busy waiting. kernel: the program's hardware
    // access unless a test hands in another. Chooses the reference timer now.
    SystemBusProvider(bool skipMeasurement, bool waitOnTimer, IKernelMode* kernel = nullptr);
    virtual ~SystemBusProvider();

    // Measures again; provider (may be empty) supplies the base multiplier of the fallback.
    virtual void Update(const std::shared_ptr<CpuHardwareProvider>& provider);
    // MHz; 0 until measured.
    virtual float GetBusClock();

protected:
    // The processor clock in MHz against the reference timer; 0 when it cannot be measured.
    virtual float MeasureProcessorClock();

    IKernelMode* kernel;
    bool skipMeasurement;
    bool waitOnTimer;
    float busClock = 0.0f;
    OptimalHwTimer timer;
    bool timerSelected;
};
