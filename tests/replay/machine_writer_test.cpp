// The machines dump2machine writes, as the simulation loads them: every processor answers
// CPUID and its MSRs as the dump shows them, counters move on from their dumped values, and
// the firmware pieces follow what the dump says.
#include "sim/machine_parser.h"
#include "sim/replay/dump_reader.h"
#include "sim/replay/machine_writer.h"

#include <gtest/gtest.h>

#include <regex>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Golden(const std::string& machine) { return ReadText(fs::path(DUMP_GOLDENS) / (machine + ".txt")); }

std::string Convert(const std::string& dumpText) {
    return replay::WriteMachine(replay::ReadRegisterDump(dumpText), "test");
}

// A one-processor dump with the given CPUID rows and MSR rows.
std::string SmallDump(const std::string& cpuidRows, const std::string& msrRows) {
    return "Ardentis v1.19.4 for Linux\n" + std::string(51, '-') +
           "\n\nNumber of processors: 1\nNumber of cores: 1\nNumber of threads: 1\n\n"
           "Timer information:\n" + std::string(51, '-') + "\n\nCTL Timer:\t\t1000.000 MHz\n"
           "PM Timer:\t\t3.580 MHz\n\n"
           "Processor information:\n" + std::string(51, '-') + "\n\nPackage\t\t\t0\nCores:\t\t\t1 (Max 1)\n"
           "Threads:\t\t1 (Max 1)\nProcessor name string:\tTest\n\n"
           "Processor speed:\t2000.00MHz (100.00 x 20.00)\nMeasured base clock:\t100.00MHz\n"
           "Measured APIC clock:\t100.00MHz\nMaximum TDP:\t\t40.0 Watts\n\n"
           "Register information:\n" + std::string(51, '-') + "\n\nAPIC ID:\t\t0\n"
           "Processor topology:\tPackage ID: 0, Core ID: 0, Thread ID: 0\n\n"
           "Standard functions\teax\t\tebx\t\tecx\t\tedx\n" + cpuidRows +
           "\nMSR address\t\tedx\t\teax\n" + msrRows +
           "\nPCI Register dump:\n" + std::string(51, '-') + "\n\n\nSMN Register dump:\n" + std::string(51, '-') + "\n";
}

void ExpectCpuid(const sim::Machine& m, int cpu, uint32_t leaf, uint32_t subLeaf, const replay::DumpCpuidRecord& r) {
    const sim::CpuidRegs got = m.Cpuid(cpu, leaf, subLeaf);
    EXPECT_TRUE(got.eax == r.eax && got.ebx == r.ebx && got.ecx == r.ecx && got.edx == r.edx)
        << "processor " << cpu << " leaf " << std::hex << leaf << " sub-leaf " << subLeaf;
}

bool IsLive(uint32_t msr) {
    static const uint32_t live[] = {0xE7, 0xE8, 0x150, 0x309, 0x30A, 0x30B, 0x611, 0x619, 0x639, 0x641};
    return std::find(std::begin(live), std::end(live), msr) != std::end(live);
}

// Every report of a described machine converts into a machine whose processors answer CPUID
// (leaves read without sub-leaves, and the sub-leaves of the cache leaf) and MSRs as dumped.
TEST(ConvertedMachine, AnswersAsEveryDescribedMachineWasDumped) {
    for (const auto& entry : fs::directory_iterator(DUMP_GOLDENS)) {
        SCOPED_TRACE(entry.path().string());
        const replay::RegisterDump dump = replay::ReadRegisterDump(ReadText(entry.path()));
        std::unique_ptr<sim::Machine> m;
        ASSERT_NO_THROW(m = sim::ParseMachine(replay::WriteMachine(dump, entry.path().string())));
        ASSERT_EQ(m->cpus.size(), dump.cpus.size());
        for (size_t cpu = 0; cpu < dump.cpus.size(); ++cpu) {
            for (const replay::DumpCpuidLeaf& leaf : dump.cpus[cpu].cpuid) {
                if (leaf.records.size() == 1) ExpectCpuid(*m, static_cast<int>(cpu), leaf.leaf, 0, leaf.records[0]);
                if (leaf.leaf == 4) {
                    for (uint32_t i = 0; i < leaf.records.size(); ++i) ExpectCpuid(*m, static_cast<int>(cpu), 4, i, leaf.records[i]);
                }
            }
            for (const replay::DumpMsr& msr : dump.cpus[cpu].msrs) {
                if (IsLive(msr.index) || msr.index == 0x19C || msr.index == 0x1B1 || msr.index == 0x38D || msr.index == 0x38F)
                    continue;  // masked in the golden files
                uint64_t value = 0;
                ASSERT_TRUE(m->ReadMsr(static_cast<int>(cpu), 0, msr.index, value)) << std::hex << msr.index;
                EXPECT_EQ(value, msr.value) << "processor " << cpu << " MSR " << std::hex << msr.index;
            }
        }
    }
}

// The program reads leaf 0xD sub-leaves by the component mask and leaf 0x10 by its resource
// mask, so row positions are not sub-leaf numbers there; a topology leaf ends with a level of
// type 0 that carries the x2APIC ID.
TEST(ConvertedMachine, GivesRowsTheirSubLeafNumbers) {
    const std::string rows =
        "0x00000000\t\t0x00000010\t0x756E6547\t0x6C65746E\t0x49656E69\n"
        "0x00000001\t\t0x000906EA\t0x00100800\t0x7FFAFBBF\t0xBFEBFBFF\n"
        "0x0000000B\t\t0x00000001\t0x00000002\t0x00000100\t0x00000000\t[SL 00]\n"
        "0x0000000B\t\t0x00000004\t0x00000008\t0x00000201\t0x00000000\t[SL 01]\n"
        "0x0000000D\t\t0x00000007\t0x00000340\t0x00000340\t0x00000000\t[SL 00]\n"
        "0x0000000D\t\t0x0000000F\t0x00000340\t0x00000100\t0x00000000\t[SL 01]\n"
        "0x0000000D\t\t0x00000100\t0x00000240\t0x00000000\t0x00000000\t[SL 02]\n"
        "0x0000000D\t\t0x00000080\t0x00000000\t0x00000001\t0x00000000\t[SL 03]\n"
        "0x00000010\t\t0x00000000\t0x0000000A\t0x00000000\t0x00000000\t[SL 00]\n"
        "0x00000010\t\t0x0000000A\t0x00000000\t0x00000004\t0x0000000F\t[SL 01]\n"
        "0x00000010\t\t0x00000007\t0x00000000\t0x00000004\t0x00000007\t[SL 02]\n";
    const auto m = sim::ParseMachine(Convert(SmallDump(rows, "0x000000CE\t\t0x00000000\t0x00001400\n")));
    EXPECT_EQ(m->Cpuid(0, 0xD, 2).eax, 0x100u);  // component 2 (bit 2 of sub-leaf 0 eax)
    EXPECT_EQ(m->Cpuid(0, 0xD, 8).eax, 0x80u);   // component 8 (bit 8 of sub-leaf 1 ecx)
    EXPECT_EQ(m->Cpuid(0, 0xD, 3).eax, 0u);
    EXPECT_EQ(m->Cpuid(0, 0x10, 1).eax, 0xAu);   // resources 1 and 3 (ebx 0xA)
    EXPECT_EQ(m->Cpuid(0, 0x10, 3).eax, 0x7u);
    EXPECT_EQ(m->Cpuid(0, 0xB, 1).eax, 0x4u);
    const sim::CpuidRegs end = m->Cpuid(0, 0xB, 2);
    EXPECT_EQ(end.ecx, 2u);  // level 2, type 0
    EXPECT_EQ(end.eax | end.ebx, 0u);
}

TEST(ConvertedMachine, CountersRunOnFromTheirDumpedValuesAndControlsAreWritable) {
    const std::string rows = "0x00000000\t\t0x00000001\t0x756E6547\t0x6C65746E\t0x49656E69\n"
                             "0x00000001\t\t0x000906EA\t0x00000800\t0x7FFAFBBF\t0xBFEBFBFF\n";
    const std::string msrs = "0x000000CE\t\t0x00000000\t0x00001400\n"
                             "0x000000E8\t\t0x00000012\t0x34567890\n"
                             "0x00000199\t\t0x00000000\t0x00001400\n"
                             "0x00000606\t\t0x00000000\t0x000A0E03\n"
                             "0x00000611\t\t0x00000000\t0x12345678\n";
    const auto m = sim::ParseMachine(Convert(SmallDump(rows, msrs)));
    uint64_t value = 0;
    ASSERT_TRUE(m->ReadMsr(0, 0, 0xE8, value));
    EXPECT_EQ(value, 0x1234567890ull);
    ASSERT_TRUE(m->ReadMsr(0, 0, 0x611, value));
    EXPECT_EQ(value, 0x12345678u);
    ASSERT_TRUE(m->ReadMsr(0, 2'000'000'000, 0xE8, value));
    EXPECT_GT(value, 0x1234567890ull);  // busy 10 % of 2 s at 2 GHz
    ASSERT_TRUE(m->ReadMsr(0, 2'000'000'000, 0x611, value));
    EXPECT_GT(value, 0x12345678u);
    ASSERT_TRUE(m->ReadMsr(0, 0, 0x10, value));  // the time-stamp counter, which the dump never lists
    EXPECT_TRUE(m->WriteMsr(0, 0, 0x199, 0x1000));
    EXPECT_FALSE(m->WriteMsr(0, 0, 0xCE, 0));
}

// The time-stamp counter of a converted machine runs at the rate of the machine the dump came
// from, wherever the dump holds evidence of it (CPUID leaves 0x15 and 0x16, the non-turbo
// ratio, AMD's base P-state, the brand string); the golden dumps mask the measured clocks.
TEST(ConvertedMachine, CountsTheTimeStampAtTheRateOfTheDumpedMachine) {
    const std::regex described(R"((^|\n)msr 0x10 live counter hz=([0-9.e+]+))");
    const std::regex estimated(R"(at the nominal clock, [0-9.]+ MHz \(from ([^)]*)\))");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(DUMP_GOLDENS)) {
        SCOPED_TRACE(entry.path().string());
        const std::string machine = ReadText(fs::path(SIM_MACHINES) / (entry.path().stem().string() + ".machine"));
        std::smatch hz, source;
        std::string converted;
        try {
            converted = Convert(ReadText(entry.path()));
        } catch (const replay::DumpError&) {
            continue;  // a dump the reader refuses: DumpReader.ReadsTheReportOfEveryDescribedMachine names it
        }
        if (!std::regex_search(machine, hz, described) || !std::regex_search(converted, source, estimated)) continue;
        if (source[1] == "a default" || source[1] == "the measured processor speed") continue;
        const auto m = sim::ParseMachine(converted);
        uint64_t before = 0, after = 0;
        ASSERT_TRUE(m->ReadMsr(0, 1'000'000'000, 0x10, before));
        ASSERT_TRUE(m->ReadMsr(0, 2'000'000'000, 0x10, after));
        const double rate = static_cast<double>(after - before), want = std::stod(hz[2]);
        EXPECT_NEAR(rate, want, want / 100) << "from " << source[1];
        ++compared;
    }
    EXPECT_GT(compared, 20);
}

struct FirmwareCase {
    const char* machine;
    const char* present;  // a line the converted machine has
    const char* absent;   // one it has not
};

// Configuration space is readable only through MCFG; the legacy topology (VIA, Intel before the
// Core processors) counts cores from the MP table, or from processor numbers where there is none;
// processors with the x2APIC topology leaf get no MP table.
const FirmwareCase kFirmwareCases[] = {
    {"intel-desktop", "\nacpi MCFG ", "\napic base=0xFEE00000 bus-mhz=0 "},
    {"via-nano-x2", "\nmp-cpu apic-id=1 ", "\nacpi MCFG "},
    {"alder-lake-desktop", "\nacpi FACP\n", "\nmp-table "},
    {"core2-duo", "\nmp-table ", "\nacpi MCFG "},
    {"intel-486dx4", "\nacpi FACP\n", "\napic "},
};

class ConvertedFirmware : public testing::TestWithParam<FirmwareCase> {};

TEST_P(ConvertedFirmware, FollowsWhatTheDumpShows) {
    const std::string machine = Convert(Golden(GetParam().machine));
    EXPECT_NE(machine.find(GetParam().present), std::string::npos) << machine;
    EXPECT_EQ(machine.find(GetParam().absent), std::string::npos) << machine;
}

INSTANTIATE_TEST_SUITE_P(Machines, ConvertedFirmware, testing::ValuesIn(kFirmwareCases),
                         [](const testing::TestParamInfo<FirmwareCase>& info) {
                             std::string name = info.param.machine;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace

namespace {

// One exchange with an SMU mailbox of the machine, as the driver runs it; the response and
// the first argument of the reply.
std::pair<uint32_t, uint32_t> SendMessage(sim::Machine& m, uint32_t node, uint32_t cmd, uint32_t rsp, uint32_t args,
                                          uint32_t message, uint32_t argument) {
    m.WriteSmn(0, 0, node, rsp, 0);
    m.WriteSmn(0, 0, node, args, argument);
    for (uint32_t i = 1; i < 6; ++i) m.WriteSmn(0, 0, node, args + 4 * i, 0);
    m.WriteSmn(0, 0, node, cmd, message);
    uint32_t response = 0;
    for (int read = 0; read < 16 && response == 0; ++read) response = m.ReadSmn(0, 0, node, rsp);
    return {response, m.ReadSmn(0, 0, node, args)};
}

float RamFloat(const sim::Machine& m, uint64_t address) {
    const uint8_t* at = m.RamAt(address, 4);
    float value = -1;
    if (at != nullptr) std::memcpy(&value, at, 4);
    return value;
}

}  // namespace

// A package lists its nodes one after the other; each node's SMN blocks and SMU go to that node.
TEST(ConvertedMachine, PutsTheSmnBlocksOfEachNodeOnThatNode) {
    std::string text = Golden("threadripper-1950x");
    const std::string row = "0x0005A000\t00  00  00  00";
    const size_t second = text.find(row, text.find(row) + 1);
    ASSERT_NE(second, std::string::npos);
    text.replace(second, row.size(), "0x0005A000\t11  22  33  44");
    const std::string machine = Convert(text);
    const auto m = sim::ParseMachine(machine);
    EXPECT_EQ(m->ReadSmn(0, 0, 1, 0x5A000), 0x44332211u);
    EXPECT_EQ(m->ReadSmn(0, 0, 0, 0x5A000), 0u);
    // Both nodes' SMUs answer their first message as dumped.
    for (uint32_t node : {0u, 1u}) {
        EXPECT_EQ(SendMessage(*m, node, 0x3B1051C, 0x3B10568, 0x3B10590, 0x02, 0),
                  std::make_pair(uint32_t{1}, uint32_t{0x002B3700}))
            << "node " << node;
    }
}

// Raven Ridge: replies as dumped, exchanges that failed fail again, the table messages answer
// with the dumped version and bases, and both tables hold the dumped entries.
TEST(ConvertedMachine, AnswersTheSmuMessagesAndHoldsThePmTablesAsDumped) {
    const replay::RegisterDump dump = replay::ReadRegisterDump(Golden("raven-ridge-apu"));
    const auto m = sim::ParseMachine(replay::WriteMachine(dump, "test"));
    const uint32_t rsmu[] = {0x3B10A20, 0x3B10A80, 0x3B10A88}, hsmp[] = {0x3B10A08, 0x3B10A68, 0x3B10A48};
    auto send = [&](const uint32_t* box, uint32_t message, uint32_t argument) {
        return SendMessage(*m, 0, box[0], box[1], box[2], message, argument);
    };
    EXPECT_EQ(send(rsmu, 0x02, 0), std::make_pair(uint32_t{1}, uint32_t{0x001E4A00}));
    EXPECT_EQ(send(hsmp, 0x2A, 1), std::make_pair(uint32_t{1}, uint32_t{0x00000E10}));
    EXPECT_EQ(send(hsmp, 0x2C, 1).first, 0xFEu);
    EXPECT_EQ(send(rsmu, 0x0C, 0).second, 0x1E0004u);      // the table version
    EXPECT_EQ(send(rsmu, 0x0B, 5).second, 0xDE001000u);   // the low dword of table 2's base
    EXPECT_EQ(send(rsmu, 0x3D, 3).first, 1u);              // a poll leaves the dumped table
    ASSERT_EQ(dump.pmTables.size(), 2u);
    const uint64_t bases[] = {0xDE000000, 0xDE001000};
    for (size_t t = 0; t < 2; ++t) {
        for (size_t i = 0; i < dump.pmTables[t].entries.size(); ++i)
            ASSERT_EQ(RamFloat(*m, bases[t] + 4 * i), dump.pmTables[t].entries[i]) << "table " << t << " entry " << i;
    }
}

// A processor the program cached no CPUID for answers the first processor's leaves with its
// own APIC ID, so that the program tells it apart again.
TEST(ConvertedMachine, GivesAProcessorDumpedWithoutCpuidTheFirstOnesLeaves) {
    std::string text = Golden("core2-duo");
    const size_t second = text.find("APIC ID:", text.find("APIC ID:") + 1);
    const size_t table = text.find("Standard functions", second), msrs = text.find("MSR address", second);
    ASSERT_LT(table, msrs);
    text.erase(table, msrs - table);
    const replay::RegisterDump dump = replay::ReadRegisterDump(text);
    ASSERT_TRUE(dump.cpus[1].cpuid.empty());
    const auto m = sim::ParseMachine(replay::WriteMachine(dump, "test"));
    const replay::DumpCpuidRecord& first = dump.cpus[0].Leaf(1)->records[0];
    EXPECT_EQ(m->Cpuid(1, 1, 0).eax, first.eax);
    EXPECT_EQ(m->Cpuid(1, 1, 0).ebx, (first.ebx & 0x00FFFFFFu) | uint32_t(dump.cpus[1].apicId) << 24);
    EXPECT_EQ(m->Cpuid(1, 0x80000002, 0).eax, m->Cpuid(0, 0x80000002, 0).eax);
}
