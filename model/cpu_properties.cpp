/*
 * Implements the processor identification properties as thin wrappers that ask the register
 * provider for a text or a number on every call and format it. Text properties derive from a
 * Property base and numeric ones from a ValueProperty base. Both kinds are Miscellaneous fields
 * that report themselves available whatever the provider answers. Numeric properties return
 * thousandths from GetValue and show them as decimals in ToString.
 */
#include "model/cpu_properties.h"

#include "model/cpu_hardware_provider.h"
#include "model/format_string.h"
#include "model/property_ids.h"

namespace {

// Keeps only the low 32 bits of the stored signature, the width of the EAX register, before
// printing it as an unsigned number.
constexpr uint64_t kSignatureMask = 0xFFFFFFFF;

// Thousandths as whole units with six decimals.
std::string SixDecimals(int64_t thousandths) {
    std::string text;
    // The long double division and %Lf give six decimals: 14000 becomes 14.0 and prints as
    // "14.000000".
    return FormatString(text, "%Lf", static_cast<long double>(thousandths) / 1000.0L);
}

}  // namespace

CpuProviderProperty::CpuProviderProperty(const char* name, int id, std::shared_ptr<CpuHardwareProvider> provider)
    : Property(name, &InfoFieldType::Miscellaneous, id), provider(std::move(provider)) {}

// Always true, even when the provider has no answer for this property.
bool CpuProviderProperty::IsAvailable() { return true; }

CpuProviderValueProperty::CpuProviderValueProperty(const char* name, int id,
                                                   std::shared_ptr<CpuHardwareProvider> provider)
    : ValueProperty(name, &InfoFieldType::Miscellaneous, id), provider(std::move(provider)) {}

bool CpuProviderValueProperty::IsAvailable() { return true; }

CpuNameProperty::CpuNameProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderProperty(PropertyName::ProcessorModel, PropertyId::ProcessorModel, std::move(provider)) {}

// Returns a copy of the brand text that the provider holds by reference.
std::string CpuNameProperty::ToString() { return provider->GetName(); }

CpuCodenameProperty::CpuCodenameProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderProperty(PropertyName::CodeName, PropertyId::CodeName, std::move(provider)) {}

std::string CpuCodenameProperty::ToString() { return provider->GetCodename(); }

CpuCpuidProperty::CpuCpuidProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderProperty(PropertyName::Cpuid, PropertyId::Cpuid, std::move(provider)) {}

std::string CpuCpuidProperty::ToString() {
    std::string text;
    const auto signature = static_cast<unsigned>(provider->GetCpuIdentification().signature & kSignatureMask);
    // Uppercase hexadecimal with no zero padding, so a smaller signature prints with fewer digits.
    return FormatString(text, "0x%X", signature);
}

CpuRevisionProperty::CpuRevisionProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderProperty(PropertyName::Revision, PropertyId::Revision, std::move(provider)) {}

std::string CpuRevisionProperty::ToString() { return provider->GetRevision(); }

CpuPlatformProperty::CpuPlatformProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderProperty(PropertyName::Platform, PropertyId::Platform, std::move(provider)) {}

std::string CpuPlatformProperty::ToString() { return provider->GetPlatform(); }

CpuDefaultClockRatioProperty::CpuDefaultClockRatioProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderValueProperty(PropertyName::BaseMultiplier, PropertyId::BaseMultiplier, std::move(provider)) {}

std::string CpuDefaultClockRatioProperty::ToString() {
    std::string text;
    // A base ratio of 36000 divides to 36.0 and prints as "x36.00"; a ratio of 0 prints as
    // "x0.00".
    return FormatString(text, "x%.2f", static_cast<double>(provider->GetBaseRatio()) / 1000.0);
}

// The raw thousandths, so a multiplier of 36 gives 36000.
int64_t CpuDefaultClockRatioProperty::GetValue() { return provider->GetBaseRatio(); }

CpuTdpProperty::CpuTdpProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderValueProperty(PropertyName::ThermalDesignPower, PropertyId::ThermalDesignPower, std::move(provider)) {}

// ToString and GetValue each ask the provider again, so they can differ if the provider's answer
// changes between the two calls.
std::string CpuTdpProperty::ToString() { return SixDecimals(provider->GetTdp()); }

int64_t CpuTdpProperty::GetValue() { return provider->GetTdp(); }

CpuLithographyProperty::CpuLithographyProperty(std::shared_ptr<CpuHardwareProvider> provider)
    : CpuProviderValueProperty(PropertyName::ProcessNode, PropertyId::ProcessNode, std::move(provider)) {}

std::string CpuLithographyProperty::ToString() { return SixDecimals(provider->GetLithography()); }

// The same thousandths that SixDecimals formats, so 14000 here matches "14.000000".
int64_t CpuLithographyProperty::GetValue() { return provider->GetLithography(); }
