// Processors taken offline on AMD machines: a Zen core stays in its CCD's lines, in the dump and
// in the engines while any of its threads is online, with that thread's load and the core's own
// temperature; a pre-Zen core without SMT goes away with its only processor, and its die's line
// stays.
#include "machine_variant.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace e2e;

// The label a Zen core's row starts with (two-digit numbers leave no room for the "T").
std::string ZenCoreLabel(int core) {
    return "  Core #" + std::to_string(core) + (core < 10 ? " T:" : " :");
}

bool LoadIs(const std::string& row, const std::string& load) {
    const size_t at = ColumnOf(row, " " + load + " ");
    return at != std::string::npos && at + 1 >= kLoadColumn80;
}

TEST(AmdOfflineProcessors, ZenCoresWithAnOnlineThreadKeepTheirRows) {
    // Ryzen 9 3950X: processors 0-15 are the cores' first threads, 16-31 their siblings; cores
    // 4-7 are CCD 0's second CCX.
    const struct {
        const char* what;
        const char* lines;
        const char* threads;
        int loadedCore;  // the core whose online sibling runs at 50 %
    } cases[] = {
        {"the first thread of core 1 offline", "offline 1\ncpu 17 load 50", "Number of threads: 31", 1},
        {"the first threads of a whole CCX offline", "offline 4-7\ncpu 20 load 50", "Number of threads: 28", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MachineVariant machine("ryzen9-3950x", c.lines);
        const std::string dump = DumpOn(machine.Path());
        EXPECT_NE(dump.find("Number of cores: 16\n"), std::string::npos) << dump.substr(0, 400);
        EXPECT_NE(dump.find(std::string(c.threads) + "\n"), std::string::npos) << dump.substr(0, 400);

        TmuxSession tmux(Monitor(machine.Path()), 80, 40, Env("C.UTF-8"));
        const std::string loadedLabel = ZenCoreLabel(c.loadedCore);
        // The sibling's load shows once a refresh has measured it.
        ASSERT_TRUE(tmux.WaitFor([&](const std::string&) {
            const auto rows = tmux.Capture();
            return LoadIs(RowWith(rows, loadedLabel), "50%");
        })) << tmux.Screen();
        const auto rows = tmux.Capture();
        ASSERT_NE(RowWith(rows, "Tccd #0 Tem:"), "") << tmux.Screen();
        ASSERT_NE(RowWith(rows, "Tccd #1 Tem:"), "") << tmux.Screen();
        for (int core = 0; core < 16; ++core) {
            const std::string row = RowWith(rows, ZenCoreLabel(core));
            ASSERT_NE(row, "") << core << "\n" << tmux.Screen();
            EXPECT_NE(row.find("\u00B0C"), std::string::npos) << row;
            EXPECT_NE(ColumnOf(row, "%"), std::string::npos) << row;
        }
        EXPECT_EQ(RowWith(rows, ZenCoreLabel(16)), "");
        tmux.SendKeys("q");
        EXPECT_EQ(tmux.WaitForExit(20), 0);
    }
}

TEST(AmdOfflineProcessors, PhenomCoreWithItsOnlyProcessorOfflineIsGone) {
    // Phenom II X6: one thread per core; with processor 3 offline, five cores are left and the
    // fourth of them is processor 4.
    const MachineVariant machine("amd-phenom-ii-x6", "offline 3\ncpu 4 load 50");
    const std::string dump = DumpOn(machine.Path());
    EXPECT_NE(dump.find("Number of cores: 5\n"), std::string::npos) << dump.substr(0, 400);
    EXPECT_NE(dump.find("Number of threads: 5\n"), std::string::npos) << dump.substr(0, 400);

    // A K10-style box has one line per die, with the die's load over its online cores.
    TmuxSession tmux(Monitor(machine.Path()), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor([&](const std::string&) {
        const auto rows = tmux.Capture();
        const std::string die = RowWith(rows, "Tctl #0 Tem:");
        return die.find("\u00B0C") != std::string::npos && ColumnOf(die, "%") != std::string::npos;
    })) << tmux.Screen();
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(20), 0);
}

}  // namespace
