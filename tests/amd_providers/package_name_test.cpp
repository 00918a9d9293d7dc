// The AMD package name: what the brand loses and what it keeps.
#include "amd/amd_package_name.h"

#include <gtest/gtest.h>

namespace {

// Each brand string goes through PackageNameFromBrand and must give its paired name. The rows show
// what goes: "(tm)", "Processor", count words such as "Eight-Core", "64-Cores" or "Dual Core"
// (before or after the brand), and APU, Radeon or Compute Cores tails. They also show what stays:
// "PRO", "X2", "Ultra", "Mobile" and the model number. A blank or empty brand gives an empty name.
TEST(AmdPackageNameTest, CleansTheBrandString) {
    const struct {
        const char* brand;
        const char* name;
    } cases[] = {
        {"AMD Ryzen 7 1800X Eight-Core Processor", "AMD Ryzen 7 1800X"},
        {"AMD A10-7850K Radeon R7, 12 Compute Cores 4C+8G", "AMD A10-7850K"},
        {"AMD Athlon(tm) II X2 250 Processor", "AMD Athlon II X2 250"},
        {"AMD A8-3850 APU with Radeon(tm) HD Graphics", "AMD A8-3850"},
        {"AMD E-350 Processor", "AMD E-350"},
        {"AMD FX(tm)-8350 Eight-Core Processor", "AMD FX-8350"},
        {"AMD Phenom(tm) II X6 1090T Processor", "AMD Phenom II X6 1090T"},
        {"AMD Athlon 5350 APU with Radeon(tm) R3", "AMD Athlon 5350"},
        {"AMD Turion(tm) X2 Ultra Dual-Core Mobile ZM-80", "AMD Turion X2 Ultra Mobile ZM-80"},
        // A count word in front goes too, with a dash or a blank.
        {"Six-Core AMD Opteron 6174", "AMD Opteron 6174"},
        {"Dual Core AMD Opteron(tm) Processor 275", "AMD Opteron 275"},
        {"AMD Ryzen Threadripper PRO 3995WX 64-Cores", "AMD Ryzen Threadripper PRO 3995WX"},
        {"AMD PRO A12-8800B R7, 12 Compute Cores 4C+8G", "AMD PRO A12-8800B"},
        {"AMD Opteron(tm) Processor 6174", "AMD Opteron 6174"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // All rows share one EXPECT, so the trace names the brand that failed.
        SCOPED_TRACE(c.brand);
        EXPECT_EQ(c.name, amd::PackageNameFromBrand(c.brand));
    }
}

}  // namespace
