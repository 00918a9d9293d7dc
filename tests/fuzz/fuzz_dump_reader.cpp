// Register dumps of any shape: the reader either names a line it cannot use or gives a dump
// whose converted machine the simulation loads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/machine_parser.h"
#include "sim/replay/dump_reader.h"
#include "sim/replay/machine_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    replay::RegisterDump dump;
    try {
        dump = replay::ReadRegisterDump(text);
    } catch (const replay::DumpError& e) {
        if (e.Line() < 1) std::abort();
        return 0;
    }
    // A dump the reader takes converts into a machine the simulation takes.
    sim::ParseMachine(replay::WriteMachine(dump, "fuzz"));
    return 0;
}
