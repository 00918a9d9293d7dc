// AMD processors as a virtual machine shows them: no host bridge, no data-fabric or northbridge
// functions, so no node and no SMN, SMU or PCI temperature. The monitor still starts, names the
// processor, shows a line per core (per die on families 10h-16h) with its load, says once on
// standard error why the AMD sensors are missing, and writes its register dump.
#include "e2e_monitor.h"
#include "machine_variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using e2e::MachineVariant;

struct Guest {
    const char* machine;
    std::vector<std::string> dropped;  // the platform devices the guest does not see
    int packages;
    const char* lastLine;  // the label of the first package's last line
    const char* model;     // the information box's model
};

const Guest kGuests[] = {
    // Zen 3: root complex, data fabric (with its core-enable register) and the SMN of node 0.
    {"ryzen9-5900x", {"root-complex ", "data-fabric ", "pci-dword 00:18.", "node "}, 1, "Core #11:",
     "AMD Ryzen 9 5900X (Vermeer)"},
    // Two Zen 4 sockets: both packages come from the topology.
    {"epyc-genoa-2s", {"root-complex ", "data-fabric ", "pci-dword 00:18.", "pci-dword 00:19.", "node "}, 2,
     "Core #15:", "AMD EPYC 9124 (Genoa)"},
    // The families before Zen read clocks and voltages from their MSRs without the northbridge.
    {"amd-athlon64-x2-windsor", {"pci 00:18.", "pci-dword 00:18."}, 1, "Core #1:",
     "AMD Athlon 64 X2 6000+ (Windsor)"},
    {"amd-phenom-ii-x6", {"pci 00:18.", "pci-dword 00:18."}, 1, "Die #0:", "AMD Phenom II X6 1090T (Thuban)"},
    // A hypervisor that gives no P-state MSRs either: no multiplier; the dump's processor speed
    // is the measured clock.
    {"amd-fx-8350", {"pci 00:18.", "pci-dword 00:18.", "msr "}, 1, "Die #0:", "AMD FX-8350 (Vishera)"},
};

int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(AmdGuest, StartsWithItsCoresAndOneNoticeAndWritesTheDump) {
    for (const Guest& guest : kGuests) {
        SCOPED_TRACE(guest.machine);
        const MachineVariant machine(guest.machine, "", guest.dropped);
        const std::string err = "/tmp/ardentis-guest-err-" + std::to_string(getpid());

        TmuxSession tmux(e2e::Monitor(machine.Path()) + " 2>" + err + "; echo status $?; sleep 30", 120, 60,
                         e2e::Env("C.UTF-8"));
        ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) {
            return s.find("Processor #" + std::to_string(guest.packages - 1) + ": Temperature Readings") !=
                       std::string::npos &&
                   s.find(guest.lastLine) != std::string::npos;
        }, 60)) << tmux.Screen();
        const auto rows = tmux.Capture();
        EXPECT_NE(e2e::RowWith(rows, "Model").find(guest.model), std::string::npos) << tmux.Screen();
        EXPECT_NE(e2e::RowWith(rows, guest.lastLine).find('%'), std::string::npos) << tmux.Screen();
        tmux.SendKeys("q");
        ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("status ") != std::string::npos; }, 20));
        EXPECT_NE(tmux.Screen().find("status 0"), std::string::npos) << tmux.Screen();
        const std::string notices = e2e::Output("cat " + err + "; rm -f " + err);
        EXPECT_EQ(Count(notices, "\n"), 1) << notices;
        EXPECT_NE(notices.find("AMD sensors not available"), std::string::npos) << notices;

        const std::string started =
            e2e::Output(e2e::Env("C.UTF-8") + " " + e2e::Monitor(machine.Path()) + " </dev/null 2>/dev/null");
        EXPECT_NE(started.find("\nInitializing... OK\n"), std::string::npos) << started;

        const std::string dump = e2e::DumpOn(machine.Path());
        EXPECT_NE(dump.find("Number of processors: " + std::to_string(guest.packages) + "\n"), std::string::npos)
            << dump.substr(0, 400);
        EXPECT_NE(dump.find("Register information:"), std::string::npos);
        const size_t speed = dump.find("\nProcessor speed:\t");
        ASSERT_NE(speed, std::string::npos);
        EXPECT_GT(std::atof(dump.c_str() + speed + 18), 100.0) << dump.substr(speed, 60);
    }
}

}  // namespace
