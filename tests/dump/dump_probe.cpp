// Runs the register dump the way the program does, for tests that run it on a simulated
// machine (scripts/simrun). The vendor system is initialised first, as at start-up, unless the
// mode ends in "-generic": then the report falls back to the generic system.
//   dump_probe write PATH TITLE           writes the report, prints WriteRegisterDump's result
//   dump_probe write-generic PATH TITLE
//   dump_probe startup                    the start-up step: "Creating register dump... OK|Failed"
#include "app/startup_dump.h"
#include "diagnostics/register_dump.h"
#include "model/system.h"

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    const bool generic = argc > 1 && std::strcmp(argv[1], "write-generic") == 0;
    if (!generic) System::Instance()->Init();
    int status = 2;
    if (argc == 4 && (generic || std::strcmp(argv[1], "write") == 0)) {
        std::printf("%d\n", WriteRegisterDump(argv[2], argv[3]));
        status = 0;
    } else if (argc == 2 && std::strcmp(argv[1], "startup") == 0) {
        CreateStartupDump(std::cout);
        status = 0;
    } else {
        std::fprintf(stderr, "usage: dump_probe write[-generic] PATH TITLE | dump_probe startup\n");
    }
    DestroySystems();
    return status;
}
