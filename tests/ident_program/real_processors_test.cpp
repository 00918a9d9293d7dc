// Real processors through the real path: the program starts on a minimal machine with each
// processor's CPUID and names it in its register dump, whether the machine lets it read MSRs
// or refuses them all (as a virtual machine may). And start-up ends when CPUID answers never
// end an enumeration.
#include "processor_machine.h"
#include "program_on_machine.h"
#include "real_processors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ident_program {
namespace {

constexpr int kTimeLimitSeconds = 60;

class RealProcessorNames : public testing::TestWithParam<bool> {};

// One machine per processor of both tables; the names (and some sockets) they must show, in
// the same order.
struct Machines {
    std::vector<std::string> descriptions;
    std::vector<std::string> expected;
    std::vector<uint32_t> signatures;
    std::vector<const char*> platforms;  // null: not checked
};

Machines MachinesOf(bool withMsrs) {
    Machines m;
    for (const RealProcessor& p : RealProcessors()) {
        m.descriptions.push_back(MachineDescription(p, withMsrs));
        m.expected.push_back(p.expected);
        m.signatures.push_back(p.signature);
        m.platforms.push_back(nullptr);
    }
    for (const RealAmdProcessor& p : RealAmdProcessors()) {
        m.descriptions.push_back(MachineDescription(p, withMsrs));
        m.expected.push_back(p.expected);
        m.signatures.push_back(p.signature);
        m.platforms.push_back(p.platform);
    }
    return m;
}

TEST_P(RealProcessorNames, EveryPackageShowsTheProcessorsName) {
    if (!CannotRun().empty()) GTEST_SKIP() << CannotRun();
    const bool withMsrs = GetParam();
    const Machines machines = MachinesOf(withMsrs);
    const std::vector<ProgramRun> runs = RunProgramOnEach(machines.descriptions, kTimeLimitSeconds);

    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(machines.expected[i] + (withMsrs ? ", with MSRs" : ", MSRs refused"));
        ASSERT_TRUE(runs[i].finished);
        const std::vector<std::string> lines = ProcessorModelLines(runs[i].dump);
        EXPECT_FALSE(lines.empty()) << "no \"Processor model:\" line in\n" << runs[i].dump.substr(0, 800);
        for (const std::string& line : lines) {
            EXPECT_EQ(line, machines.expected[i]) << "signature 0x" << std::hex << machines.signatures[i];
        }
        if (machines.platforms[i] == nullptr) continue;
        const std::vector<std::string> platforms = PlatformLines(runs[i].dump);
        EXPECT_FALSE(platforms.empty()) << "no \"Platform:\" line";
        for (const std::string& platform : platforms) EXPECT_EQ(platform, machines.platforms[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Msrs, RealProcessorNames, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Readable") : std::string("Refused");
                         });

// A hypervisor that answers every sub-leaf of the enumerated leaves with a non-empty level, a
// highest sub-leaf of 0xFFFFFFFF in leaf 7 and highest leaves of 0x7FFFFFFF and 0xFFFFFFFF.
constexpr char kEndlessEnumerations[] = R"(cpus 2
cpuid 0x0 = 0x7FFFFFFF 0 0 0
vendor "GenuineIntel"
cpuid 0x1 = 0x000906EA 0x00020800 0x7FFAFBFF 0xBFEBFBFF
cpuid 0x4 = 0x04000121 0x01C0003F 0x0000003F 0x00000001
cpuid 0x7 = 0xFFFFFFFF 0 0 0
cpuid 0xB = 0x1 0x2 0x100 0
cpuid 0xD = 0xFFFFFFFF 0 0 0xFFFFFFFF
cpuid 0x1F = 0x1 0x2 0x100 0
cpuid 0x80000000 = 0xFFFFFFFF 0 0 0
cpuid 0x8000001D = 0x00004121 0x01C0003F 0x3F 0
brand "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz"
)";

TEST(EndlessCpuidEnumerations, DoNotHangStartUp) {
    if (!CannotRun().empty()) GTEST_SKIP() << CannotRun();
    const ProgramRun run = RunProgramOn(kEndlessEnumerations, kTimeLimitSeconds);
    ASSERT_TRUE(run.finished) << "start-up did not end";
    const std::vector<std::string> lines = ProcessorModelLines(run.dump);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Intel Core i7 8700K (Coffee Lake)");
    // The cache leaves read before the bound are kept and listed.
    EXPECT_NE(run.dump.find("0x00000004\t\t0x04000121"), std::string::npos);
}

}  // namespace
}  // namespace ident_program
