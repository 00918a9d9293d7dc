// Picks the display element class for a package by the package's class.
#pragma once

#include "app/ncurses_cpu_package_element.h"

#include <memory>

std::shared_ptr<NcursesCpuPackageElement> CreatePackageElement(int packageIndex, WINDOW* window,
                                                               std::shared_ptr<CpuPackage> package);
