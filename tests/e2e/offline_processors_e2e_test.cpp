// Processors taken offline, as Linux shows them: a core stays on the display, in the dump and
// in the engines as long as any of its threads is online, with that thread's load.
#include "machine_variant.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::Env;
using e2e::MachineVariant;
using e2e::Monitor;

TEST(OfflineProcessors, EveryCoreWithAnOnlineThreadIsShown) {
    const struct {
        const char* what;
        const char* lines;
        const char* threads;
    } cases[] = {
        // Core 3's first thread parked; its sibling (processor 11) runs at 50 %.
        {"the first thread of core 3 offline", "offline 3\ncpu 11 load 50", "Number of threads: 15"},
        // Only the second threads are left.
        {"every first thread offline", "offline 0-7\ncpu 11 load 50", "Number of threads: 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MachineVariant machine("intel-desktop", c.lines);
        const std::string dump = e2e::DumpOn(machine.Path());
        EXPECT_NE(dump.find("Number of cores: 8\n"), std::string::npos) << dump.substr(0, 300);
        EXPECT_NE(dump.find(std::string(c.threads) + "\n"), std::string::npos) << dump.substr(0, 300);

        TmuxSession tmux(Monitor(machine.Path()), 80, 30, Env("C.UTF-8"));
        ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("Core #7 Tem:") != std::string::npos; }))
            << tmux.Screen();
        // The load of core 3 is its online thread's, once a refresh has measured it.
        EXPECT_TRUE(tmux.WaitFor([](const std::string& s) {
            const size_t row = s.find("Core #3 Tem:");
            return row != std::string::npos && s.substr(row, s.find('\n', row) - row).find(" 50% ") != std::string::npos;
        })) << tmux.Screen();
        const auto rows = tmux.Capture();
        for (int core = 0; core < 8; ++core) {
            EXPECT_EQ(e2e::ColumnOf(rows[11 + core], "Core #" + std::to_string(core) + " Tem:"), 1u) << core;
            EXPECT_NE(rows[11 + core].find("\u00B0C"), std::string::npos) << rows[11 + core];
        }
        tmux.SendKeys("q");
        EXPECT_EQ(tmux.WaitForExit(), 0);
    }
}

}  // namespace
