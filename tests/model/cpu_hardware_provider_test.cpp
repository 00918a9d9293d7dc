// The MSR and PCI caches of a register provider, and the packed PCI addresses they use.
#include "model/generic_cpu_hardware_provider.h"
#include "model/pci_packed_address.h"
#include "support/fake_cpu.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using ardentis::PackPciAddress;
using ardentis::UnpackPciAddress;

// Layout shown by the rows: bit 31 set, bus in 23..16, device in 15..11, function in 10..8, offset
// bits 7..0 in 7..0 and offset bits 11..8 in 27..24. For example, device 0x18 << 11 = 0xC000, plus
// function 3 << 8 = 0x300, plus 0xA4, plus bit 31, gives 0x8000C3A4.
TEST(PciPackedAddressTest, PacksEachFieldIntoItsSlotAndBack) {
    const struct {
        const char* what;
        uint32_t bus, device, function, offset;
        uint32_t packed;
    } cases[] = {
        {"host bridge vendor id", 0, 0, 0, 0x00, 0x80000000},
        {"AMD data fabric function 3, offset 0xA4", 0, 0x18, 3, 0xA4, 0x8000C3A4},
        {"every field at its largest", 0xFF, 0x1F, 7, 0xFFF, 0x8FFFFFFF},
        {"extended offset bits land in 27..24", 2, 1, 1, 0x5D8, 0x850209D8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.packed, PackPciAddress(c.bus, c.device, c.function, c.offset));
        const auto at = UnpackPciAddress(c.packed);
        EXPECT_EQ(c.bus, at.bus);
        EXPECT_EQ(c.device, at.device);
        EXPECT_EQ(c.function, at.function);
        EXPECT_EQ(c.offset, at.offset);
    }
}

// Each field is masked to its own width, so 0x101 packs as bus 1, 0x21 as device 1, and 9 as
// function 1.
TEST(PciPackedAddressTest, OversizedFieldsDoNotSpillIntoTheirNeighbours) {
    EXPECT_EQ(PackPciAddress(1, 0, 0, 0), PackPciAddress(0x101, 0, 0, 0));
    EXPECT_EQ(PackPciAddress(0, 1, 0, 0), PackPciAddress(0, 0x21, 0, 0));
    EXPECT_EQ(PackPciAddress(0, 0, 1, 0), PackPciAddress(0, 0, 9, 0));
}

// A processor with a few MSRs, some of which the readability test refuses.
class ProviderCacheTest : public ::testing::Test {
protected:
    // 0x999 passes the readability test but the fake has no value for it, so its read fails. 0x606
    // has a value but is refused by the test.
    void SetUp() override {
        cpu.msrs = {{0x198, 0x1F4400002800}, {0x1A2, 0x640A00}, {0x611, 0x1234}, {0x606, 0xA0E03}};
        cpu.Attach(kernel);
        // The provider consults this hook while registering, before it tries to read each MSR.
        provider.SetMsrReadableTest([this](uint32_t msr) { return readable.count(msr) != 0; });
    }

    FakeCpu cpu;
    FakeKernelMode kernel;
    std::set<uint32_t> readable{0x198, 0x1A2, 0x611, 0x999};
    GenericCpuHardwareProvider provider{CpuIdentification{}, &kernel};
};

// The flag in each pair marks the register to be read again on refresh. Registering reads each
// register once; only 0x198 and 0x611 end up cached.
TEST_F(ProviderCacheTest, KeepsOnlyRegistersThatAreReadableAndRead) {
    provider.RegisterMsrs({{0x198, true}, {0x606, false}, {0x999, true}, {0x611, true}});
    uint64_t value = 0;
    EXPECT_TRUE(provider.GetMsr(0x198, value));
    EXPECT_EQ(0x1F4400002800u, value);
    EXPECT_FALSE(provider.GetMsr(0x606, value)) << "refused by the readability test";
    EXPECT_FALSE(provider.GetMsr(0x999, value)) << "readable but the read failed";
    EXPECT_TRUE(provider.GetMsr(0x611, value));
    ASSERT_EQ(2u, provider.GetMsrSnapshot().size());
    EXPECT_EQ(0x198u, provider.GetMsrSnapshot()[0].index);
}

// SetMsr only replaces the value of an MSR that is already cached. An unregistered one returns
// false and stays absent.
TEST_F(ProviderCacheTest, SetMsrChangesOnlyCachedRegisters) {
    provider.RegisterMsrs({{0x198, true}});
    EXPECT_TRUE(provider.SetMsr(0x198, 42));
    uint64_t value = 0;
    EXPECT_TRUE(provider.GetMsr(0x198, value));
    EXPECT_EQ(42u, value);
    EXPECT_FALSE(provider.SetMsr(0x1A2, 7));
    EXPECT_FALSE(provider.GetMsr(0x1A2, value)) << "SetMsr adds nothing";
}

// 0x198 is flagged for refresh and 0x1A2 is not, so after the change only 0x198 shows the new
// value.
TEST_F(ProviderCacheTest, RefreshRereadsOnlyRegistersMarkedForIt) {
    provider.RegisterMsrs({{0x198, true}, {0x1A2, false}});
    cpu.msrs[0x198] = 0x2A00;
    cpu.msrs[0x1A2] = 0x5F0000;
    provider.RefreshRegisters();
    uint64_t value = 0;
    provider.GetMsr(0x198, value);
    EXPECT_EQ(0x2A00u, value);
    provider.GetMsr(0x1A2, value);
    EXPECT_EQ(0x640A00u, value) << "read once, kept";

    // With its value removed from the fake, the reread fails.
    cpu.msrs.erase(0x198);
    provider.RefreshRegisters();
    provider.GetMsr(0x198, value);
    EXPECT_EQ(0x2A00u, value) << "a failed refresh keeps the previous value";
}

// The kernel's PCI read looks up the packed address in this map, and a missing key counts as a
// failed read.
TEST_F(ProviderCacheTest, PciDwordsAreCachedByPackedAddressAndRefreshed) {
    std::map<uint32_t, uint32_t> config{{PackPciAddress(0, 0x18, 3, 0xA4), 0x1C3A0000},
                                        {PackPciAddress(0, 0x18, 3, 0x1F0), 0xBEEF}};
    kernel.readPci = [&config](PciConfigRequest* r) {
        const auto it = config.find(PackPciAddress(r->bus, r->device, r->function, r->offset));
        if (it == config.end()) return false;
        r->value = it->second;
        r->valid = true;
        return true;
    };
    // PCI registers take the same refresh flag as MSRs; the 0x1F0 dword is read once and then
    // kept.
    provider.RegisterPciRegisters({{PackPciAddress(0, 0x18, 3, 0xA4), true},
                                   {PackPciAddress(0, 0x18, 3, 0x1F0), false},
                                   {PackPciAddress(0, 0x19, 3, 0xA4), true}});
    // These hold only bus, device and function; GetPci packs them with the offset to find the
    // cached dword.
    const PciAddress node0{0, 0x18, 3};
    const PciAddress node1{0, 0x19, 3};
    uint32_t value = 0;
    ASSERT_TRUE(provider.GetPci(node0, 0xA4, value));
    EXPECT_EQ(0x1C3A0000u, value);
    ASSERT_TRUE(provider.GetPci(node0, 0x1F0, value)) << "extended offset";
    EXPECT_EQ(0xBEEFu, value);
    // node1's read failed when it was registered, so nothing was cached for it.
    EXPECT_FALSE(provider.GetPci(node1, 0xA4, value)) << "the read failed";

    // After the refresh, only the dword flagged for refresh shows its new value.
    config[PackPciAddress(0, 0x18, 3, 0xA4)] = 0x1D000000;
    config[PackPciAddress(0, 0x18, 3, 0x1F0)] = 0;
    provider.RefreshRegisters();
    provider.GetPci(node0, 0xA4, value);
    EXPECT_EQ(0x1D000000u, value);
    provider.GetPci(node0, 0x1F0, value);
    EXPECT_EQ(0xBEEFu, value);
}

// Apart from the brand as its name, the generic provider answers 0 or an empty string.
TEST(ProviderIdentityTest, TheGenericProviderNamesTheBrandAndKnowsNothingElse) {
    CpuIdentification id;
    id.brand = "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz";
    FakeKernelMode kernel;
    GenericCpuHardwareProvider provider(id, &kernel);
    EXPECT_EQ(id.brand, provider.GetName());
    EXPECT_EQ(0, provider.GetBaseRatio());
    EXPECT_EQ(0, provider.GetTdp());
    EXPECT_EQ("", provider.GetPlatform());
}

}  // namespace
