// Reading the processor identification from CPUID.
#include "model/cpu_identification.h"
#include "support/fake_cpu.h"

#include <gtest/gtest.h>

namespace {

// The brand is preset so the tests can show which fields the reader overwrites or clears.
CpuIdentification Identify(FakeCpu& cpu) {
    FakeKernelMode kernel;
    cpu.Attach(kernel);
    CpuIdentification id;
    id.brand = "left over";
    ReadCpuIdentification(&kernel, id);
    return id;
}

FakeCpu IntelCoffeeLake() {
    FakeCpu cpu;
    cpu.Vendor(0x16, "GenuineIntel");
    cpu.Leaf(1, 0, 0x906EA, 0x100800);
    cpu.Leaf(0x80000000, 0, 0x80000008);
    cpu.Leaf(0x80000001, 0, 0, 0x20000000, 0x121, 0x2C100800);
    cpu.Brand("Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");
    return cpu;
}

// Signature 0x906EA splits into stepping A (bits 3..0), model E (bits 7..4), family 6 (bits 11..8)
// and extended model 9 (bits 19..16), which together give model 0x9E.
TEST(CpuIdentificationTest, DecodesVendorSignatureAndBrand) {
    FakeCpu cpu = IntelCoffeeLake();
    const CpuIdentification id = Identify(cpu);
    EXPECT_EQ("GenuineIntel", id.vendor);
    EXPECT_EQ(0x906EAu, id.signature);
    EXPECT_EQ(6, id.family);
    EXPECT_EQ(0x9E, id.model);
    EXPECT_EQ(0xA, id.stepping);
    EXPECT_EQ(0x80000008u, id.maxExtendedLeaf);
    EXPECT_EQ(2, id.packageType);
    EXPECT_EQ("Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz", id.brand);
}

// Base family F plus extended family A gives 0x19, and extended model 2 with model 1 gives 0x21.
TEST(CpuIdentificationTest, ExtendedFamilyIsAlwaysAdded) {
    FakeCpu cpu;
    cpu.Vendor(0x10, "AuthenticAMD");
    cpu.Leaf(1, 0, 0xA20F12);  // Zen 3: base family F, extended family A
    const CpuIdentification id = Identify(cpu);
    EXPECT_EQ(0x19, id.family);
    EXPECT_EQ(0x21, id.model);
    EXPECT_EQ(2, id.stepping);
    // With no extended leaves answered, packageType is -1 and the highest extended leaf is 0.
    EXPECT_EQ(-1, id.packageType) << "leaf 0x80000001 was not read";
    EXPECT_EQ(0u, id.maxExtendedLeaf);
    EXPECT_EQ("", id.brand);
}

// Only leading and trailing spaces are removed; the double space inside stays, and an all-space
// brand becomes empty.
TEST(CpuIdentificationTest, BrandLosesOnlyItsOuterSpaces) {
    const struct {
        const char* what;
        const char* raw;
        const char* brand;
    } cases[] = {
        {"two spaces on each side", "  Genuine  Intel(R) CPU  ", "Genuine  Intel(R) CPU"},
        {"only spaces", "                ", ""},
        {"leading padding of older parts", "             Intel(R) Xeon(R) CPU", "Intel(R) Xeon(R) CPU"},
        {"all 48 bytes used", "123456789012345678901234567890123456789012345678",
         "123456789012345678901234567890123456789012345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCpu cpu = IntelCoffeeLake();
        cpu.Brand(c.raw);
        EXPECT_EQ(c.brand, Identify(cpu).brand);
    }
}

// The highest extended leaf 0x80000003 stops the brand being read, but leaf 0x80000001 still gives
// the package type.
TEST(CpuIdentificationTest, HighestExtendedLeaf80000003GivesNoBrand) {
    FakeCpu cpu = IntelCoffeeLake();
    cpu.Leaf(0x80000000, 0, 0x80000003);
    const CpuIdentification id = Identify(cpu);
    EXPECT_EQ("", id.brand);
    EXPECT_EQ(2, id.packageType);
}

// With no leaf answered at all, every field is zero, and packageType is 0 here, not the -1 seen
// when only the extended leaves are missing.
TEST(CpuIdentificationTest, NothingReadableGivesAZeroRecord) {
    FakeCpu silent;
    const CpuIdentification id = Identify(silent);
    EXPECT_EQ("", id.vendor);
    EXPECT_EQ(0, id.family);
    EXPECT_EQ(0, id.packageType);
    EXPECT_EQ("", id.brand);

    CpuIdentification none;
    none.vendor = "left over";
    // Even with no kernel, the record is cleared rather than left as it was.
    ReadCpuIdentification(nullptr, none);
    EXPECT_EQ("", none.vendor);
}

}  // namespace
