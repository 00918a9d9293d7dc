// CIntel's identification queries on fake machines: names, revisions, sockets, nodes and
// cache sizes from the thread's readings.
#include "engine/intel.h"

#include "engine/fake_intel_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace ardentis::test;

// Core i7-8700K (Coffee Lake-S, 0x906EA), platform id 1, 12 MB level 3, RAPL TDP 95 W.
struct CoffeeLake : FakeIntelMachine {
    // Sub-leaf 3 has 12 ways (ebx bits 31:22 hold 11), 64-byte lines and 16384 sets (ecx 0x3FFF),
    // so 12 × 64 × 16384 bytes gives the 12288 KB level 3 checked below; the all-zero sub-leaf 4
    // ends the list.
    CoffeeLake() : FakeIntelMachine(0x906EA, 0x16) {
        // Leaf 1 repeats the signature, and edx bit 28 is the multi-threading flag.
        SetLeaf(1, 0x906EA, 0, kEistEcx, 1u << 28);
        leaves[{4, 0}] = CpuRegisters{0x1C004121, 0x01C0003F, 0x0000003F, 0};
        leaves[{4, 1}] = CpuRegisters{0x1C004122, 0x01C0003F, 0x0000003F, 0};
        leaves[{4, 2}] = CpuRegisters{0x1C004143, 0x00C0003F, 0x000003FF, 0};
        leaves[{4, 3}] = CpuRegisters{0x1C03C163, 0x02C0003F, 0x00003FFF, 6};
        leaves[{4, 4}] = CpuRegisters{};
        SetBrand("Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");
        SetMsr(0x17, 0x00040000, 0);  // platform id 1
        // MSR 0x606 holds the RAPL power unit in bits 3:0, here 3, meaning 1/8 W, so 95 * 8 in MSR
        // 0x614 reads back as 95 W.
        SetMsr(0x606, 0xA0E03);
        SetMsr(0x614, 95 * 8);
    }
};

// The Initialize check is non-fatal, so a failed start still hands back the engine and the later
// assertions show what went wrong.
std::unique_ptr<CIntel> Started(FakeIntelMachine& machine) {
    auto engine = machine.Engine();
    EXPECT_EQ(engine->Initialize(), 0);
    return engine;
}

TEST(IntelIdentification, CoffeeLakeDesktop) {
    CoffeeLake machine;
    auto engine = Started(machine);
    // Stops the test before any index-0 query if the engine found no threads.
    ASSERT_GT(engine->GetThreadCount(), 0);
    EXPECT_STREQ(engine->GetProcessorName(0).get(), "Intel Core i7 8700K (Coffee Lake)");
    EXPECT_STREQ(engine->GetRevisionName(0), "U0");  // stepping 10 above 8 MB of level 3
    EXPECT_STREQ(engine->GetSocketName(0), "LGA 1151 (Socket H4)");
    EXPECT_EQ(engine->GetLithography(0), 14);
    EXPECT_EQ(engine->GetState(0)->l2CacheKb, 256u);
    // 12288 is the level 3 of leaf-4 sub-leaf 3, and 256 the level 2 of sub-leaf 2 (4 ways × 64
    // bytes × 1024 sets).
    EXPECT_EQ(engine->GetState(0)->l3CacheKb, 12288u);
    const CacheInfo caches = engine->GetCacheDescriptors(0);
    EXPECT_EQ(caches.level1Data.sizeKb, 32u);
    EXPECT_EQ(caches.level1Instruction.sizeKb, 32u);
    EXPECT_EQ(caches.level3.ways, 12u);
}

// Only the platform id (the high-dword value 0x001C0000 is 7 in bits 52:50, where 0x00040000 was
// 1) and the stepping (9) change; the brand still reads i7-8700K, yet name, revision and socket
// follow these readings.
TEST(IntelIdentification, PlatformIdSevenMakesItKabyLakeX) {
    CoffeeLake machine;
    machine.SetMsr(0x17, 0x001C0000, 0);
    machine.SetLeaf(1, 0x906E9, 0, kEistEcx, 1u << 28);
    auto engine = Started(machine);
    EXPECT_STREQ(engine->GetProcessorName(0).get(), "Intel Core i7 8700K (Kaby Lake-X)");
    EXPECT_STREQ(engine->GetRevisionName(0), "B0");
    EXPECT_STREQ(engine->GetSocketName(0), "Socket 3647 (SVLCLGA3647)");
}

// The blanks are dropped both from the brand string that is returned and before the name is built.
TEST(IntelIdentification, LeadingBlanksOfTheBrandGoBeforeNaming) {
    CoffeeLake machine;
    machine.SetBrand("       Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");
    auto engine = Started(machine);
    EXPECT_STREQ(engine->GetBrandString(0).get(), "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz");
    EXPECT_STREQ(engine->GetProcessorName(0).get(), "Intel Core i7 8700K (Coffee Lake)");
}

// Family-model 0x106B0 has no name table, so the expected name is the brand without its (R),
// "CPU", frequency and extra blanks, and the revision, socket and lithography queries give empty
// text or zero.
TEST(IntelIdentification, AModelOutsideEveryTableIsNamedByItsCleanedBrand) {
    FakeIntelMachine machine(0x106B1, 0xA);
    machine.SetBrand("Intel(R) Future   CPU  @ 9.99GHz");
    auto engine = Started(machine);
    EXPECT_STREQ(engine->GetProcessorName(0).get(), "Intel Future");
    EXPECT_STREQ(engine->GetRevisionName(0), "");
    EXPECT_STREQ(engine->GetSocketName(0), "");
    EXPECT_EQ(engine->GetLithography(0), 0);
}

// Signature 0x683 has no leaf 4, so the level 2 size has to come from the leaf-2 descriptors, the
// same registers as the Coppermine case of the descriptor test; platform id 4 picks the Socket 370
// row.
TEST(IntelIdentification, Leaf2DescriptorsOnAPentiumIII) {
    FakeIntelMachine machine(0x683, 0x2);
    machine.SetLeaf(1, 0x683, 2, 0, 0x0383F9FF);
    machine.SetLeaf(2, 0x03020101, 0, 0, 0x0C040882);
    machine.SetMsr(0x17, 0x00100000, 0);  // platform id 4
    auto engine = Started(machine);
    EXPECT_EQ(engine->GetCacheLevels(0), 1);
    EXPECT_EQ(engine->GetCacheDescriptors(0).level2.sizeKb, 256u);
    EXPECT_STREQ(engine->GetProcessorName(0).get(), "Intel Pentium III (Coppermine)");
    EXPECT_STREQ(engine->GetSocketName(0), "Socket 370 (370-pin)");
    EXPECT_STREQ(engine->GetRevisionName(0), "cB0");
}

// -1 and the thread count lie just outside the valid range on either side; each query is expected
// to answer with empty text, zero or a zeroed structure.
TEST(IntelIdentification, BadIndexesGiveEmptyAnswers) {
    CoffeeLake machine;
    auto engine = Started(machine);
    for (int index : {-1, engine->GetThreadCount()}) {
        EXPECT_STREQ(engine->GetRevisionName(index), "");
        EXPECT_STREQ(engine->GetSocketName(index), "");
        EXPECT_EQ(engine->GetLithography(index), 0);
        EXPECT_EQ(engine->GetCacheDescriptors(index).level3.sizeKb, 0u);
        EXPECT_EQ(engine->GetIdentFacts(index, "").familyModel, 0u);
    }
}

struct FormatCase {
    const char* name;
    const char* suffix;
    const char* codeName;
    bool mobile;
    const char* expected;
};

class FormatProcessorName : public testing::TestWithParam<FormatCase> {};

// The buffer is filled with 'x' first, so that a result left without its terminating null, or
// never written, fails the comparison.
TEST_P(FormatProcessorName, BuildsTheName) {
    CIntel engine(nullptr);
    char out[100];
    std::memset(out, 'x', sizeof(out));
    engine.FormatProcessorName(out, GetParam().name, GetParam().suffix, GetParam().codeName, GetParam().mobile);
    EXPECT_STREQ(out, GetParam().expected);
}

// 120 characters cannot fit in 100 bytes: the expected result is the first 99 of them plus the
// null, with no room left for the suffix or the code name.
const std::string kLong(120, 'n');
const std::string kLongCut = kLong.substr(0, 99);

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatProcessorName,
    testing::Values(FormatCase{"", "", "", true, "Mobile Genuine Intel Processor"},
                    FormatCase{nullptr, nullptr, nullptr, false, "Genuine Intel Processor"},
                    FormatCase{"Intel Core 2 Duo", "E8400", "Wolfdale", false, "Intel Core 2 Duo E8400 (Wolfdale)"},
                    FormatCase{"Intel Pentium III", "", "Coppermine", true, "Mobile Intel Pentium III (Coppermine)"},
                    FormatCase{"Intel Atom", "N270", "", false, "Intel Atom N270"},
                    // Every piece is cut to what is left of the 100 bytes.
                    FormatCase{kLong.c_str(), "X", "Y", false, kLongCut.c_str()}));

}  // namespace
