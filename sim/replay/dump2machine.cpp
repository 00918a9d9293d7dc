// dump2machine DUMP: writes the machine description that reproduces a register dump to
// standard output. A file that cannot be read as a dump gives one line on standard error,
// "dump2machine: DUMP: line N: reason", exit status 2 and no output.
#include <fstream>
#include <iostream>
#include <sstream>

#include "sim/replay/dump_reader.h"
#include "sim/replay/machine_writer.h"

namespace {

constexpr int kExitBadInput = 2;

int Fail(const std::string& message) {
    std::cerr << "dump2machine: " << message << '\n';
    return kExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: dump2machine DUMP > FILE.machine");
    const std::string path = argv[1];
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(path + ": cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    try {
        const replay::RegisterDump dump = replay::ReadRegisterDump(text.str());
        std::cout << replay::WriteMachine(dump, path);
    } catch (const replay::DumpError& e) {
        return Fail(path + ": " + e.what());
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
