// The bus clock source of a package.
#pragma once

#include <memory>

class CpuHardwareProvider;

class SystemBusProvider {
public:
    SystemBusProvider(bool skipMeasurement, bool waitOnTimer);
    virtual ~SystemBusProvider();
    virtual void Update(const std::shared_ptr<CpuHardwareProvider>& provider);
    // MHz.
    virtual float GetBusClock();

protected:
    bool skipMeasurement;
    bool waitOnTimer;
    float busClock = 0.0f;
};
