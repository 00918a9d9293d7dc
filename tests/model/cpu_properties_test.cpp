// The identification properties: ids, names and texts.
#include "model/cpu_properties.h"
#include "model/property_ids.h"
#include "support/scripted_provider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each case builds one property from the provider and lists the id, name and text it should show.
struct PropertyCase {
    const char* what;
    std::function<std::shared_ptr<Property>(std::shared_ptr<CpuHardwareProvider>)> make;
    int id;
    const char* name;
    const char* text;
};

TEST(CpuPropertiesTest, EachPropertyShowsItsProviderAnswer) {
    CpuIdentification id;
    id.brand = "Intel(R) Core(TM) i5-6600 CPU @ 3.30GHz";
    // Only the low 32 bits appear in the text, so this signature shows as 0x506E3.
    id.signature = 0x1000506E3;  // bits above 31 are not part of the signature text
    FakeKernelMode kernel;
    auto provider = std::make_shared<ScriptedProvider>(id, kernel);
    provider->codename = "Skylake-S";
    provider->revision = "R0";
    provider->platform = "LGA1151";
    // These values are thousandths: 33000 shows as "x33.00", and 65000 and 14000 show with six
    // decimals as 65 and 14.
    provider->baseRatio = 33000;
    provider->tdp = 65000;
    provider->lithography = 14000;

    // The ids checked run from 1 to 7, then 10 for the base multiplier.
    const PropertyCase cases[] = {
        {"name", [](auto p) { return std::make_shared<CpuNameProperty>(p); }, 1, "Processor Model",
         "Intel(R) Core(TM) i5-6600 CPU @ 3.30GHz"},
        {"code name", [](auto p) { return std::make_shared<CpuCodenameProperty>(p); }, 2, "Processor Code Name",
         "Skylake-S"},
        {"platform", [](auto p) { return std::make_shared<CpuPlatformProperty>(p); }, 3, "Platform", "LGA1151"},
        {"revision", [](auto p) { return std::make_shared<CpuRevisionProperty>(p); }, 4, "Revision", "R0"},
        {"signature in hexadecimal", [](auto p) { return std::make_shared<CpuCpuidProperty>(p); }, 5, "CPUID",
         "0x506E3"},
        {"process node with six decimals", [](auto p) { return std::make_shared<CpuLithographyProperty>(p); }, 6,
         "Process Node", "14.000000"},
        {"TDP with six decimals", [](auto p) { return std::make_shared<CpuTdpProperty>(p); }, 7,
         "Thermal Design Power", "65.000000"},
        {"base multiplier", [](auto p) { return std::make_shared<CpuDefaultClockRatioProperty>(p); }, 10,
         "Base Core Multiplier", "x33.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto property = c.make(provider);
        EXPECT_EQ(c.id, property->GetId());
        EXPECT_EQ(c.name, property->GetName());
        EXPECT_EQ(c.text, property->ToString());
        // Each of these properties has the Miscellaneous type and is available.
        EXPECT_EQ(&InfoFieldType::Miscellaneous, property->GetType());
        EXPECT_TRUE(property->IsAvailable());
    }
}

// GetValue returns the provider's thousandths unchanged, and only the text divides by 1000: 36500
// becomes x36.50, 95500 becomes 95.500000.
TEST(CpuPropertiesTest, ValuePropertiesAnswerThousandths) {
    FakeKernelMode kernel;
    auto provider = std::make_shared<ScriptedProvider>(CpuIdentification{}, kernel);
    provider->baseRatio = 36500;
    provider->tdp = 95500;
    provider->lithography = 7000;
    EXPECT_EQ(36500, CpuDefaultClockRatioProperty(provider).GetValue());
    EXPECT_EQ("x36.50", CpuDefaultClockRatioProperty(provider).ToString());
    EXPECT_EQ(95500, CpuTdpProperty(provider).GetValue());
    EXPECT_EQ("95.500000", CpuTdpProperty(provider).ToString());
    EXPECT_EQ(7000, CpuLithographyProperty(provider).GetValue());
}

}  // namespace
