// The identification properties every processor model shows, answered by the register
// provider of the package's first thread.
#pragma once

#include "model/property.h"

#include <memory>

class CpuHardwareProvider;

// Common part: a Miscellaneous property of one id that is always available.
class CpuProviderProperty : public Property {
public:
    bool IsAvailable() override;

protected:
    CpuProviderProperty(const char* name, int id, std::shared_ptr<CpuHardwareProvider> provider);

    std::shared_ptr<CpuHardwareProvider> provider;
};

class CpuProviderValueProperty : public ValueProperty {
public:
    bool IsAvailable() override;

protected:
    CpuProviderValueProperty(const char* name, int id, std::shared_ptr<CpuHardwareProvider> provider);

    std::shared_ptr<CpuHardwareProvider> provider;
};

// "Processor Model": the provider's name.
class CpuNameProperty : public CpuProviderProperty {
public:
    explicit CpuNameProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
};

// "Processor Code Name".
class CpuCodenameProperty : public CpuProviderProperty {
public:
    explicit CpuCodenameProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
};

// "CPUID": the signature (CPUID leaf 1 EAX) in hexadecimal, "0x906EA".
class CpuCpuidProperty : public CpuProviderProperty {
public:
    explicit CpuCpuidProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
};

// "Revision" (stepping name).
class CpuRevisionProperty : public CpuProviderProperty {
public:
    explicit CpuRevisionProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
};

// "Platform" (socket or package).
class CpuPlatformProperty : public CpuProviderProperty {
public:
    explicit CpuPlatformProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
};

// "Base Core Multiplier": "x36.00".
class CpuDefaultClockRatioProperty : public CpuProviderValueProperty {
public:
    explicit CpuDefaultClockRatioProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
    int64_t GetValue() override;
};

// "Thermal Design Power": watts with six decimals, "65.000000".
class CpuTdpProperty : public CpuProviderValueProperty {
public:
    explicit CpuTdpProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
    int64_t GetValue() override;
};

// "Process Node": nanometres with six decimals, "14.000000".
class CpuLithographyProperty : public CpuProviderValueProperty {
public:
    explicit CpuLithographyProperty(std::shared_ptr<CpuHardwareProvider> provider);
    std::string ToString() override;
    int64_t GetValue() override;
};
