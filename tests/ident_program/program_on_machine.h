// Runs the real program on a machine description under scripts/simrun, on a pseudo-terminal
// (util-linux script) that quits it with 'q' at its first key read, in a directory and a
// /dev/shm of its own (a private mount namespace); gives back its register dump.
#pragma once

#include <string>
#include <vector>

namespace ident_program {

struct ProgramRun {
    bool finished = false;  // ended before the time limit
    std::string dump;       // "./Ardentis-Dump.txt", empty when none was written
};

ProgramRun RunProgramOn(const std::string& machineText, int timeLimitSeconds);

// Runs every description, a few at a time; results in the same order.
std::vector<ProgramRun> RunProgramOnEach(const std::vector<std::string>& machineTexts, int timeLimitSeconds);

// The texts of the dump's "Processor model:" lines, one per package.
std::vector<std::string> ProcessorModelLines(const std::string& dump);
// The texts of its "Platform:" lines.
std::vector<std::string> PlatformLines(const std::string& dump);

// Why runs cannot be made here (script or unshare missing, not root); empty when they can.
std::string CannotRun();

}  // namespace ident_program
