// The box of a K10-style package (families 10h to 16h): one temperature/load line per die
// (node), no power line.
#pragma once

#include "app/ncurses_cpu_package_element.h"

#include <memory>

class AmdK10Package;

class NcursesAmdK10CpuPackageElement : public NcursesCpuPackageElement {
public:
    NcursesAmdK10CpuPackageElement(WINDOW* window, int packageIndex, std::shared_ptr<AmdK10Package> package);

    int Layout(int startRow) override;

private:
    std::shared_ptr<AmdK10Package> k10Package;
};
