// Identification of the simulated Intel machines through the real driver path: run under
// "scripts/simrun <machine> --", the engine reads CPUID and the platform-id MSR of the
// machine's processors over /dev/pelmix_drv. The expected texts are worked out by hand from
// the identification tables and the descriptions in sim/machines/; every machine of
// simulated_machines.txt has a row here.
#include "engine/intel.h"

#include "platform/kernel_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Identification {
    const char* machine;
    const char* name;
    const char* revision;
    const char* socket;
    int nanometres;
    float tdpWatts;
    uint32_t l2CacheKb;
    uint32_t l3CacheKb;
    bool mobile;
    bool isServer;
};

const Identification kMachines[] = {
    // Family 4: the 486 table; no stepping, socket or node rows.
    {"intel-486dx4", "Intel 486", "", "", 0, 0.0f, 0, 0, false, false},
    // Pentium MMX: family 5 table; 0x540 stepping 3: xB1.
    {"pentium-mmx", "Intel Pentium MMX (P55C)", "xB1", "Socket 7 (321 pin)", 350, 0.0f, 0, 0, false, false},
    // Pentium III Coppermine: 256 KB from descriptor 0x82; stepping 3 of a desktop part: cB0.
    {"pentium3-desktop", "Intel Pentium III (Coppermine)", "cB0", "Socket 370 (370-pin)", 180, 0.0f, 256, 0, false,
     false},
    // Platform id 5: mobile, so "Mobile " leads the name, the revision loses its "c" and the
    // socket is the Micro-PGA2 one (its name holds U+FFFD).
    {"pentium3-mobile", "Mobile Intel Pentium III (Coppermine)", "C0", "Socket 495 (\xEF\xBF\xBDPGA2 495-pin)", 180,
     0.0f, 256, 0, true, false},
    // Pentium M Dothan: 2 MB from descriptor 0x7D; stepping 8: C0; platform id 5: Socket M.
    {"pentium-m", "Intel Pentium M (Dothan)", "C0", "Socket M (479-pin)", 90, 0.0f, 2048, 0, false, false},
    // Core Duo: two cores; the model number from the brand; stepping 12: D0.
    {"core-duo", "Intel Core Duo T2500 (Yonah DC)", "D0", "Socket M (479-pin)", 65, 0.0f, 2048, 0, true, false},
    // Pentium 4 Northwood: 512 KB from descriptor 0x7B; stepping 9: D1.
    {"pentium4-northwood", "Intel Pentium 4 (Northwood)", "D1", "Socket 478 (478-pin)", 130, 0.0f, 512, 0, false,
     false},
    // "Xeon" in the brand makes it a server part: Prestonia on Socket 604; stepping 7: C1.
    {"xeon-prestonia", "Intel Xeon (Prestonia)", "C1", "Socket 604 (mPGA604)", 130, 0.0f, 512, 0, false, true},
    // Core i7-920: "9%d0" finds 920; stepping 5: D0.
    {"nehalem-desktop", "Intel Core i7 920 (Bloomfield)", "D0", "LGA 1366 (Socket B)", 45, 130.0f, 256, 8192, false,
     false},
    {"nehalem-xeon", "Intel Xeon X5570 (Gainestown)", "D0", "LGA 1366 (Socket B)", 45, 95.0f, 256, 8192, false, true},
    // Core i5-520M: platform id 4 is mobile and the rPGA 988 socket; the brand spells the model
    // "M 520", which is the 520M; stepping 5: K0.
    {"westmere-mobile", "Intel Core i5 520M (Arrandale)", "K0", "rPGA 988 (Socket G1)", 32, 35.0f, 256, 3072, true,
     false},
    // Xeon E5-2670 v2: 25 MB level 3 at stepping 4: M1.
    {"ivy-bridge-ep", "Intel Xeon E5 2670 v2 (Ivy Bridge-EP/EX)", "M1", "LGA 2011 (Socket R)", 22, 115.0f, 256, 25600,
     false, true},
    // Core i7-4500U: platform id 6: BGA 1168.
    {"haswell-ult", "Intel Core i7 4500U (Haswell-ULT)", "C0", "Socket 1168 (BGA1168)", 22, 15.0f, 256, 4096, false,
     false},
    // Core i7-6700K: stepping 3 with 8 MB level 3: R0.
    {"skylake-desktop", "Intel Core i7 6700K (Skylake)", "R0", "LGA 1151 (Socket H4)", 14, 91.0f, 256, 8192, false,
     false},
    // Core i5-8250U: stepping 10 with a TDP of 8 W or more: Kaby Lake-R; platform id 7.
    {"kaby-lake-r-mobile", "Intel Core i5 8250U (Kaby Lake-R)", "Y0", "Socket 1356 (FCBGA1356)", 14, 15.0f, 256, 6144,
     false, false},
    // Atom N270: one core, so "N2%d0" names it Diamondville; EIST makes it mobile; platform id 2.
    {"atom-netbook", "Intel Atom N270 (Diamondville)", "C0", "Socket 437 (FCBGA437)", 45, 0.0f, 512, 0, true, false},
    // Celeron J1900: the host bridge 0x0F00 at revision 11 gives B3. The brand's double blanks
    // become single ones in the name.
    {"bay-trail", "Intel Celeron J1900 (Bay Trail)", "B3", "Socket 1170 (FCBGA1170)", 22, 0.0f, 1024, 0, false,
     false},
    // Xeon Phi 7210: stepping 1: E0/G0.
    {"xeon-phi", "Intel Xeon Phi 7210 (Knights Landing)", "E0/G0", "Socket 3647 (SVLCLGA3647)", 14, 215.0f, 1024, 0,
     false, true},
    // Core 2 Duo E8400: Penryn table, desktop, 6 MB level 2: Wolfdale; stepping 10 at 6 MB: E0;
    // platform id 4: LGA 775.
    {"core2-duo", "Intel Core 2 Duo E8400 (Wolfdale)", "E0", "LGA 775 (Socket T)", 45, 0.0f, 6144, 0, false, false},
    // Core 2 Duo T9600: platform id 5 (bits 0 and 2) makes it mobile; stepping 6 at 6 MB: C0.
    {"core2-mobile", "Intel Core 2 Duo T9600 (Penryn)", "C0", "Socket M (479-pin)", 45, 0.0f, 6144, 0, true, false},
    // Core i7-2600K: the "0K" brand makes it an extreme edition, so the model number gains "K";
    // stepping 7 with four cores: D2.
    {"sandy-bridge-desktop", "Intel Core i7 2600K (Sandy Bridge)", "D2", "LGA 1155 (Socket H2)", 32, 95.0f, 256, 8192,
     false, false},
    // Core i7-10700K: Comet Lake, stepping 5: Q0; platform id 1: LGA 1200.
    {"intel-desktop", "Intel Core i7 10700K (Comet Lake)", "Q0", "LGA 1200 (Socket H4)", 14, 125.0f, 256, 16384, false,
     false},
    // "12th Gen " goes; stepping 2: C0.
    {"alder-lake-desktop", "Intel Core i5 12600K (Alder Lake-S)", "C0", "LGA 1700 (Socket V)", 10, 125.0f, 2048, 20480,
     false, false},
    {"intel-alder-lake", "Intel Core i5 12400 (Alder Lake-S)", "H0", "LGA 1700 (Socket V)", 10, 65.0f, 2048, 18432,
     false, false},
    // Celeron J4125 (Gemini Lake Refresh): Atom table; no platform-id MSR, so platform id 0.
    {"intel-no-pm-timer", "Intel Celeron J4125 (Gemini Lake)", "R0", "Socket 1090 (FCBGA1090)", 14, 0.0f, 1024, 0,
     false, false},
    // Xeon Gold 6226R: stepping 7 of a server part: Cascade Lake-SP; platform id 7: LGA 3647.
    {"xeon-2s", "Intel Xeon Gold 6226R (Cascade Lake-SP)", "B1/L1", "Socket 3647 (SVLCLGA3647)", 14, 150.0f, 1024,
     22528, false, true},
    // Xeon Platinum 8280: the same stepping of Cascade Lake-SP with 38.5 MB level 3 and 205 W.
    {"xeon-4s", "Intel Xeon Platinum 8280 (Cascade Lake-SP)", "B1/L1", "Socket 3647 (SVLCLGA3647)", 14, 205.0f, 1024,
     39424, false, true},
};

const Identification* CurrentMachine() {
    const char* name = std::getenv("PELMIX_SIM_MACHINE");
    if (name == nullptr) {
        return nullptr;
    }
    for (const Identification& m : kMachines) {
        if (std::strcmp(m.machine, name) == 0) {
            return &m;
        }
    }
    return nullptr;
}

class SimulatedIdentification : public testing::Test {
protected:
    void SetUp() override {
        expected = CurrentMachine();
        const char* machine = std::getenv("PELMIX_SIM_MACHINE");
        ASSERT_NE(expected, nullptr) << "run under scripts/simrun with one of the machines of kMachines, not "
                                     << (machine != nullptr ? machine : "the real machine");
        engine = std::make_unique<CIntel>(ardentis::ProcessKernelMode());
        ASSERT_EQ(engine->Initialize(), 0);
    }

    const Identification* expected = nullptr;
    std::unique_ptr<CIntel> engine;
};

TEST_F(SimulatedIdentification, NamesTheProcessorOnEveryThread) {
    ASSERT_GT(engine->GetThreadCount(), 0);
    for (int i = 0; i < engine->GetThreadCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(engine->GetProcessorName(i).get(), expected->name);
        EXPECT_STREQ(engine->GetRevisionName(i), expected->revision);
        EXPECT_STREQ(engine->GetSocketName(i), expected->socket);
        EXPECT_EQ(engine->GetLithography(i), expected->nanometres);
        EXPECT_FLOAT_EQ(engine->GetTdp(i), expected->tdpWatts);
    }
}

TEST_F(SimulatedIdentification, CacheSizesAndClassKeys) {
    const IntelThreadState* state = engine->GetState(0);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->l2CacheKb, expected->l2CacheKb);
    EXPECT_EQ(state->l3CacheKb, expected->l3CacheKb);
    EXPECT_EQ(state->mobile, expected->mobile);
    EXPECT_EQ(state->isServer, expected->isServer);
}

}  // namespace
