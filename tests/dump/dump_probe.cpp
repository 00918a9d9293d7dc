// Runs the register dump the way the program does, for tests that run it on a simulated
// machine (scripts/simrun):
//   dump_probe write PATH TITLE   writes the report and prints WriteRegisterDump's result
//   dump_probe startup            the start-up step: "Creating register dump... OK|Failed"
#include "app/startup_dump.h"
#include "diagnostics/register_dump.h"
#include "model/system.h"

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    int status = 2;
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        std::printf("%d\n", WriteRegisterDump(argv[2], argv[3]));
        status = 0;
    } else if (argc == 2 && std::strcmp(argv[1], "startup") == 0) {
        CreateStartupDump(std::cout);
        status = 0;
    } else {
        std::fprintf(stderr, "usage: dump_probe write PATH TITLE | dump_probe startup\n");
    }
    DestroySystems();
    return status;
}
