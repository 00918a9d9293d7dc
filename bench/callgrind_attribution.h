// Instruction counts of a callgrind profile split between the program and the simulation.
//
// The simulation is everything the preload library runs: the functions it interposes (open,
// ioctl, close of the device node, affinity, /proc/stat, clocks), the program's CPUID routine
// that it replaces under valgrind, its start-up, and whatever those call in the C and C++
// libraries. So its share is the inclusive cost of every call that enters the library's object
// from outside it, except its thread trampoline: every thread the program starts begins in the
// library (which gives the new thread its creator's simulated affinity) and runs the program's
// own routine from there, whose calls into the library count one by one. The program's own
// share is the rest: its own code, ncurses, and the C and C++ libraries as the program itself
// calls them. Neither can come out negative, and the program's share of a refresh that draws
// anything is never 0.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace bench {

struct Attribution {
    bool ok = false;
    uint64_t total = 0;       // every instruction collected
    uint64_t simulation = 0;  // inclusive cost of the calls into the preload library
    uint64_t refreshes = 0;   // calls of the refresh function counted in the profile
    uint64_t Own() const { return total > simulation ? total - simulation : 0; }
};

// Reads a callgrind output file (format of callgrind 3.x, event Ir first). preloadObject: a
// part of the preload library's file name; trampoline: the name of its thread-start function;
// refreshFunction: a part of the refresh function's name, whose calls are counted.
inline Attribution AttributeCallgrind(const std::string& path, const std::string& preloadObject,
                                      const std::string& trampoline, const std::string& refreshFunction) {
    Attribution a;
    std::ifstream in(path);
    if (!in) return a;
    std::map<std::string, std::string> objects;    // "(n)" -> file name
    std::map<std::string, std::string> functions;  // "(n)" -> function name
    // Compressed names: "(n) name" defines n, "(n)" refers back to it.
    auto name = [](std::map<std::string, std::string>& table, const std::string& text) {
        if (text.empty() || text[0] != '(') return text;
        const size_t close = text.find(')');
        const std::string id = text.substr(0, close + 1);
        if (close + 1 < text.size()) table[id] = text.substr(close + 2);
        return table[id];
    };
    std::string object, callee, calledFunction;
    bool inCall = false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line.rfind("ob=", 0) == 0) {
            object = name(objects, line.substr(3));
            callee.clear();
        } else if (line.rfind("cob=", 0) == 0) {
            callee = name(objects, line.substr(4));
        } else if (line.rfind("fn=", 0) == 0) {
            name(functions, line.substr(3));
            callee.clear();
        } else if (line.rfind("cfn=", 0) == 0 || line.rfind("cfi=", 0) == 0 || line.rfind("cfl=", 0) == 0) {
            if (line[2] == 'n') calledFunction = name(functions, line.substr(4));
        } else if (line.rfind("calls=", 0) == 0) {
            inCall = true;
            if (calledFunction.find(refreshFunction) != std::string::npos) {
                a.refreshes += std::strtoull(line.c_str() + 6, nullptr, 10);
            }
        } else if (line[0] == '+' || line[0] == '-' || line[0] == '*' || (line[0] >= '0' && line[0] <= '9')) {
            std::istringstream cost(line);
            std::string position;
            uint64_t ir = 0;
            cost >> position >> ir;
            if (inCall) {
                const std::string& target = callee.empty() ? object : callee;
                const bool entersPreload = target.find(preloadObject) != std::string::npos &&
                                           object.find(preloadObject) == std::string::npos &&
                                           calledFunction != trampoline;
                if (entersPreload) a.simulation += ir;
                inCall = false;
                callee.clear();
            } else {
                a.total += ir;
            }
        }
    }
    a.ok = a.total > 0;
    return a;
}

}  // namespace bench
