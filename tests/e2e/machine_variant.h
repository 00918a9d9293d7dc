// A simulated machine of sim/machines with a few lines added (offline processors, loads) or
// left out (the platform devices a virtual machine lacks), written to a temporary file for the
// length of a test.
#pragma once

#include "e2e_monitor.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

class MachineVariant {
public:
    // dropped: beginnings of the lines that are left out with their continuations ("node ",
    // "pci-dword 00:18.").
    MachineVariant(const std::string& base, const std::string& extraLines,
                   const std::vector<std::string>& dropped = {})
        : path_("/tmp/ardentis-variant-" + std::to_string(getpid()) + "-" + std::to_string(counter_++) + ".machine") {
        std::ifstream machine(kSource + "/sim/machines/" + base + ".machine");
        std::ofstream variant(path_);
        std::string line, logical;
        while (std::getline(machine, line)) {
            logical += line + "\n";
            if (!line.empty() && line.back() == '\\') continue;
            bool keep = true;
            for (const std::string& prefix : dropped) keep &= logical.rfind(prefix, 0) != 0;
            if (keep) variant << logical;
            logical.clear();
        }
        variant << logical << "\n" << extraLines << "\n";
    }
    ~MachineVariant() { std::remove(path_.c_str()); }
    MachineVariant(const MachineVariant&) = delete;
    MachineVariant& operator=(const MachineVariant&) = delete;
    const std::string& Path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::string path_;
};

// The register dump the monitor writes to standard output on a machine.
inline std::string DumpOn(const std::string& machine) {
    return Output("ARDENTIS_BUILD_DIR=" + kBuild + " " + Monitor(machine, "--dump -") + " 2>/dev/null");
}

}  // namespace e2e
