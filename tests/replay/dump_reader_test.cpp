// The dump reader on the reports of the described machines (the dump goldens, whose measured
// values are masked) and on dumps broken the ways a user's file gets broken.
#include "sim/replay/dump_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Reads the report whole in binary mode, so its line endings reach the reader untouched; a missing
// file yields an empty string.
std::string Golden(const std::string& machine) {
    std::ifstream in(std::string(DUMP_GOLDENS) + "/" + machine + ".txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// getline drops each newline, and a newline-terminated text gives no empty last entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each line gets its newline back, so Join(Lines(text)) rebuilds a newline-terminated text; no
// lines give an empty text.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The number (from 1) of the first line that starts with prefix.
int LineOf(const std::vector<std::string>& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i) + 1;
    }
    // 0 when no line starts with prefix.
    return 0;
}

TEST(DumpReader, ReadsEverySectionOfADump) {
    const replay::RegisterDump dump = replay::ReadRegisterDump(Golden("via-nano-x2"));
    EXPECT_EQ(dump.title, "Ardentis v1.19.4 for Linux");
    EXPECT_EQ(dump.processors, 1);
    EXPECT_EQ(dump.cores, 2);
    ASSERT_TRUE(dump.timers.hpetMhz && dump.timers.pmMhz);
    EXPECT_DOUBLE_EQ(*dump.timers.hpetMhz, 14.318);
    ASSERT_EQ(dump.packages.size(), 1u);
    EXPECT_EQ(dump.packages[0].model, "VIA Nano X2 L4350");
    EXPECT_EQ(dump.packages[0].codeName, "Isaiah CNC");
    EXPECT_EQ(dump.packages[0].cores, 2);
    EXPECT_FALSE(dump.packages[0].speedMhz);  // masked
    ASSERT_EQ(dump.cpus.size(), 2u);
    EXPECT_EQ(dump.cpus[1].apicId, 1u);
    EXPECT_EQ(dump.cpus[1].core, 1);
    const replay::DumpCpuidLeaf* caches = dump.cpus[0].Leaf(4);
    ASSERT_NE(caches, nullptr);
    ASSERT_EQ(caches->records.size(), 3u);
    EXPECT_EQ(caches->records[2].eax, 0x04000143u);
    ASSERT_NE(dump.cpus[0].Msr(0x198), nullptr);
    EXPECT_EQ(dump.cpus[0].Msr(0x198)->value, 0x084B10670000105Full);
    ASSERT_EQ(dump.pci.size(), 3u);
    EXPECT_EQ(dump.pci[1].device, 0x11u);
    EXPECT_EQ(dump.pci[1].config.size(), 4096u);  // rows beyond F0 collapsed into "..."
}

TEST(DumpReader, ReadsTheSmnBlocksMailboxRepliesAndPmTablesOfAnAmdDump) {
    const replay::RegisterDump dump = replay::ReadRegisterDump(Golden("raven-ridge-apu"));
    ASSERT_EQ(dump.smn.size(), 3u);
    EXPECT_EQ(dump.smn[1].base, 0x5A000u);
    EXPECT_EQ(dump.smn[1].bytes.size(), 96u);
    EXPECT_EQ(dump.smn[2].deviceId, 0x15D0u);
    ASSERT_EQ(dump.mailboxes.size(), 10u);
    const replay::DumpMailboxRecord& base = dump.mailboxes[2];  // R 0B(3): the low dword of table 1's base
    EXPECT_EQ(base.message, 0x0Bu);
    EXPECT_EQ(base.output[0], 0xDE000000u);  // printed "(-570425344)" as well
    EXPECT_EQ(base.input[0], 3u);
    EXPECT_EQ(base.cmd, 0x3B10A20u);
    EXPECT_EQ(base.args, 0x3B10A88u);
    EXPECT_EQ(dump.mailboxes[5].cmd, 0x3B10A08u);  // HSMP
    ASSERT_EQ(dump.pmTables.size(), 2u);
    EXPECT_EQ(dump.pmTables[0].version, 0x1E0004u);
    EXPECT_EQ(dump.pmTables[0].entries.size(), 386u);
    EXPECT_EQ(dump.pmTables[0].entries[2], 65.0f);
    EXPECT_EQ(dump.pmTables[1].index, 1u);
    EXPECT_EQ(dump.pmTables[1].entries.size(), 41u);
}

TEST(DumpReader, ReadsTheConfigurationImageRowByRow) {
    const replay::RegisterDump dump = replay::ReadRegisterDump(Golden("intel-desktop"));
    ASSERT_FALSE(dump.pci.empty());
    const replay::DumpPciFunction& host = dump.pci[0];
    // Configuration bytes are little-endian: bytes 0 and 1 must give the vendor ID and bytes 2 and
    // 3 the device ID.
    EXPECT_EQ(host.config[0] | host.config[1] << 8, static_cast<int>(host.vendorId));
    EXPECT_EQ(host.config[2] | host.config[3] << 8, static_cast<int>(host.deviceId));
}

// Every report the described machines write reads back.
TEST(DumpReader, ReadsTheReportOfEveryDescribedMachine) {
    // Counting the files keeps a wrong or empty golden directory from passing with no dump read.
    int read = 0;
    for (const auto& entry : fs::directory_iterator(DUMP_GOLDENS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_NO_THROW(replay::ReadRegisterDump(text.str())) << entry.path();
        ++read;
    }
    EXPECT_GT(read, 20);
}

// Tabs become blanks and each newline a CR LF pair; the reader must still find both CPU records
// and the PCI section.
TEST(DumpReader, ReadsADumpAMailClientTurnedIntoBlanksAndCrLf) {
    std::string text;
    for (const char c : Golden("core2-duo")) {
        if (c == '\t') text += ' ';
        else if (c == '\n') text += "\r\n";
        else text += c;
    }
    const replay::RegisterDump dump = replay::ReadRegisterDump(text);
    EXPECT_EQ(dump.cpus.size(), 2u);
    EXPECT_FALSE(dump.pci.empty());
}

// One way of breaking a good report. name becomes the test case's name, so it must be unique and a
// valid identifier; line numbers count from 1.
struct BrokenDump {
    const char* name;
    // Breaks the lines of a good dump; returns the number of the line the reader must name.
    int (*breakIt)(std::vector<std::string>& lines);
    const char* reason;  // a part of the message
    const char* machine = "via-nano-x2";  // whose report is broken
};

const BrokenDump kBrokenDumps[] = {
    {"EmptyFile", [](std::vector<std::string>& l) { l.clear(); return 1; }, "empty file"},
    {"NotADump",
     [](std::vector<std::string>& l) {
         l = {"[Desktop Entry]", "Name=Ardentis", "Exec=ardentis"};
         return 2;
     },
     "not a register dump"},
    {"CutBetweenSections",
     [](std::vector<std::string>& l) {
         // Keeps only the lines before the PCI header; the reader runs out one line past the last
         // kept one.
         l.resize(LineOf(l, "PCI Register dump:") - 1);
         return static_cast<int>(l.size()) + 1;
     },
     "ends before its \"PCI Register dump\" section"},
    {"CutInsideACpuidRow",
     [](std::vector<std::string>& l) {
         // The number of the first leaf 1 row is also the count of lines up to and including it.
         const int row = LineOf(l, "0x00000001");
         l.resize(row);
         // Fourteen characters leave only the start of the row.
         l.back() = l.back().substr(0, 14);
         return row;
     },
     "cut off"},
    {"CutInsideAConfigurationGrid",
     [](std::vector<std::string>& l) {
         // Keeps the grid through its first row starting with 70, so the reader names the last
         // kept line.
         l.resize(LineOf(l, "70\t"));
         return static_cast<int>(l.size());
     },
     "ends early"},
    {"EditedRegisterValue",
     [](std::vector<std::string>& l) {
         const int row = LineOf(l, "0x00000001");
         // Searching from 2 passes the "0x" of the leaf number at the row's start, so the first
         // register value after it turns non-hexadecimal.
         l[row - 1].replace(l[row - 1].find("0x", 2), 2, "0y");
         return row;
     },
     "not a hexadecimal number"},
    {"ConfigurationRowLeftOut",
     [](std::vector<std::string>& l) {
         // After the erase the row that followed moves up to line row, and the reader names it
         // where row 40 was due.
         const int row = LineOf(l, "40\t");
         l.erase(l.begin() + row - 1);
         return row;
     },
     "was expected"},
    {"SubLeafMarkerOutOfOrder",
     [](std::vector<std::string>& l) {
         // The line after the first leaf 4 row, whose marker [SL 01] (seven characters) becomes
         // [SL 02].
         const int row = LineOf(l, "0x00000004") + 1;
         l[row - 1].replace(l[row - 1].find("[SL 01]"), 7, "[SL 02]");
         return row;
     },
     "sub-leaf marker"},
    {"MsrRowsOutOfOrder",
     [](std::vector<std::string>& l) {
         // l[row - 1] and l[row] are the first two MSR rows; after the swap the lower address
         // comes second, on line row + 1.
         const int row = LineOf(l, "MSR address") + 1;
         std::swap(l[row - 1], l[row]);
         return row + 1;
     },
     "ascend"},
    {"UnknownProcessorLine",
     [](std::vector<std::string>& l) {
         const int row = LineOf(l, "Platform:");
         l[row - 1] = "Socket:\t\tAM5";
         return row;
     },
     "is not a line of the processor information"},
    {"NoLogicalProcessor",
     [](std::vector<std::string>& l) {
         // first is an index: the header and the two lines after it stay, as does the line just
         // before the PCI header; every processor record between is erased.
         const int first = LineOf(l, "Register information:") + 2, pci = LineOf(l, "PCI Register dump:");
         l.erase(l.begin() + first, l.begin() + pci - 1);
         return LineOf(l, "PCI Register dump:");
     },
     "lists no logical processor"},
    {"TextAfterTheLastSection",
     [](std::vector<std::string>& l) {
         // A blank line and a line of prose after the last section; the reader names the prose,
         // which is the last line.
         l.push_back("");
         l.push_back("Thanks for looking at this!");
         return static_cast<int>(l.size());
     },
     "is not a line of the SMN register dump"},
    {"SmnRowLeftOut",
     [](std::vector<std::string>& l) {
         // With one row gone, the row now on line row lies 32 bytes past the one before it instead
         // of 16.
         const int row = LineOf(l, "0x00059810");
         l.erase(l.begin() + row - 1);
         return row;
     },
     "16 bytes apart", "raven-ridge-apu"},
    {"MailboxReplyCut",
     [](std::vector<std::string>& l) {
         const int row = LineOf(l, "MId: 0x0000002A");
         // Cutting the line before " - Input" leaves a reply without its input part.
         l[row - 1].resize(l[row - 1].find(" - Input"));
         return row;
     },
     "expected \"MId:", "raven-ridge-apu"},
    {"MailboxOutputEdited",
     [](std::vector<std::string>& l) {
         const int row = LineOf(l, "MId: 0x00000002");
         // One digit of the reply's output changes; the reader rejects that same line.
         l[row - 1].replace(l[row - 1].find("0x001E4A00"), 10, "0x001E4A01");
         return row;
     },
     "is not the output", "raven-ridge-apu"},
    {"MailboxReplyWithoutPackage",
     [](std::vector<std::string>& l) {
         // Without the package header the replies come first; the reader names the line after the
         // one that took the header's place.
         const int row = LineOf(l, "Mailbox on Package");
         l.erase(l.begin() + row - 1);
         return row + 1;
     },
     "before the first \"Mailbox on Package", "raven-ridge-apu"},
    {"PmTableEntryLeftOut",
     [](std::vector<std::string>& l) {
         // Line row now holds the entry after 100; the message names the missing entry and the
         // line its table starts on.
         const int row = LineOf(l, "Offset 0100 ");
         l.erase(l.begin() + row - 1);
         return row;
     },
     "expected entry 100 of the table at line 1341: \"Offset 0100 (0x0190)", "raven-ridge-apu"},
    {"PmTableCut",
     [](std::vector<std::string>& l) {
         // Keeps the table through entry 40, so the reader runs out one line past the last kept
         // line.
         l.resize(LineOf(l, "Offset 0040 "));
         return static_cast<int>(l.size()) + 1;
     },
     "ends early", "raven-ridge-apu"},
    {"RepeatedApicId",
     [](std::vector<std::string>& l) {
         const int first = LineOf(l, "APIC ID:");
         const int second = first + LineOf(std::vector<std::string>(l.begin() + first, l.end()), "APIC ID:");
         // Copying the first APIC ID line over the second gives two records the same ID.
         l[second - 1] = l[first - 1];
         return second;
     },
     "is listed twice (first on line"},
    {"ThreadCountContradictsTheRecords",
     [](std::vector<std::string>& l) {
         const int row = LineOf(l, "Number of threads:");
         // The via-nano-x2 report lists two threads, so a header of 3 contradicts its records.
         l[row - 1] = "Number of threads: 3";
         return row;
     },
     "the header counts 3 threads, the register information lists 2"},
    {"ProcessorCountContradictsTheRecords",
     [](std::vector<std::string>& l) {
         const int row = LineOf(l, "Number of processors:");
         // Its threads sit in one package, so a header of 2 processors contradicts them.
         l[row - 1] = "Number of processors: 2";
         return row;
     },
     "the header counts 2 processors, the register information places its threads in 1"},
    {"PmTableEntryEdited",
     [](std::vector<std::string>& l) {
         const int row = LineOf(l, "Offset 0002 ");
         l[row - 1] += "x";
         return row;
     },
     "is not a table entry", "raven-ridge-apu"},
};

class BrokenDumps : public testing::TestWithParam<BrokenDump> {};

TEST_P(BrokenDumps, NameTheLineAtFault) {
    std::vector<std::string> lines = Lines(Golden(GetParam().machine));
    const int line = GetParam().breakIt(lines);
    try {
        replay::ReadRegisterDump(Join(lines));
        // Reached only if the reader accepts the broken text; an exception of another type is not
        // caught here.
        FAIL() << "read without complaint";
    } catch (const replay::DumpError& e) {
        EXPECT_EQ(e.Line(), line) << e.what();
        // The message must start with "line N: ", contain the case's reason and hold no newline.
        EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(line) + ": ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().reason), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
    }
}

// Each case is named after its name field, so a failure shows which breakage it was.
INSTANTIATE_TEST_SUITE_P(Dumps, BrokenDumps, testing::ValuesIn(kBrokenDumps),
                         [](const testing::TestParamInfo<BrokenDump>& info) { return std::string(info.param.name); });

}  // namespace
