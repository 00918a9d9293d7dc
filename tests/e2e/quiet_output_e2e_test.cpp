// Standard output carries only what was asked for: "--dump -" writes the dump and nothing else,
// also on machines whose SMU discovery has trace points; the trace is on standard error, and
// only with ARDENTIS_DEBUG.
#include "e2e_monitor.h"
#include "shell_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using e2e::ProgramRun;
using e2e::Shell;

constexpr const char* kTraceLine = "InitializeAmdSmuMailbox - codename = ";

TEST(QuietOutput, DumpToStandardOutputIsTheDumpAlone) {
    const struct {
        const char* what;
        const char* environment;
        bool traced;
    } cases[] = {
        {"by default", "", false},
        {"with ARDENTIS_DEBUG=1", "ARDENTIS_DEBUG=1 ", true},
        {"with ARDENTIS_DEBUG=0", "ARDENTIS_DEBUG=0 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Shell(std::string(c.environment) + e2e::Monitor("ryzen9-5900x", "--dump -"));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("Ardentis v1.19.4 for Linux\n", 0), 0u) << run.out.substr(0, 200);
        EXPECT_NE(run.out.find("\nMailbox dump:\n"), std::string::npos);  // the Zen dump's own sections
        EXPECT_EQ(run.out.find(kTraceLine), std::string::npos);
        EXPECT_EQ(run.err.find(kTraceLine) != std::string::npos, c.traced) << run.err.substr(0, 400);
        if (!c.traced) {
            EXPECT_EQ(run.err, "");
        }
    }
}

}  // namespace
