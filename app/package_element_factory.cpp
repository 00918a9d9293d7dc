#include "app/package_element_factory.h"

#include "amd/amd_zen_package.h"
#include "app/ncurses_amd_zen_cpu_package_element.h"
#include "model/legacy_cpu_package.h"

std::shared_ptr<NcursesCpuPackageElement> CreatePackageElement(int packageIndex, WINDOW* window,
                                                               std::shared_ptr<CpuPackage> package) {
    // Checked in this order; the K10 packages get their element of their own with the K10
    // model.
    if (auto zen = std::dynamic_pointer_cast<AmdZenPackage>(package)) {
        return std::make_shared<NcursesAmdZenCpuPackageElement>(window, packageIndex, std::move(zen));
    }
    if (std::dynamic_pointer_cast<LegacyCpuPackage>(package)) {
        return std::make_shared<NcursesLegacyCpuPackageElement>(window, packageIndex, std::move(package));
    }
    return std::make_shared<NcursesCpuPackageElement>(window, packageIndex, std::move(package));
}
