#include "app/package_element_factory.h"

#include "amd/amd_k10_package.h"
#include "amd/amd_zen_package.h"
#include "app/ncurses_amd_k10_cpu_package_element.h"
#include "app/ncurses_amd_zen_cpu_package_element.h"
#include "model/legacy_cpu_package.h"

std::shared_ptr<NcursesCpuPackageElement> CreatePackageElement(int packageIndex, WINDOW* window,
                                                               std::shared_ptr<CpuPackage> package) {
    // Checked in this order; K8 and older AMD packages get the plain element.
    if (auto zen = std::dynamic_pointer_cast<AmdZenPackage>(package)) {
        return std::make_shared<NcursesAmdZenCpuPackageElement>(window, packageIndex, std::move(zen));
    }
    if (auto k10 = std::dynamic_pointer_cast<AmdK10Package>(package)) {
        return std::make_shared<NcursesAmdK10CpuPackageElement>(window, packageIndex, std::move(k10));
    }
    if (std::dynamic_pointer_cast<LegacyCpuPackage>(package)) {
        return std::make_shared<NcursesLegacyCpuPackageElement>(window, packageIndex, std::move(package));
    }
    return std::make_shared<NcursesCpuPackageElement>(window, packageIndex, std::move(package));
}
