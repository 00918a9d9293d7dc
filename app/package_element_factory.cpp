#include "app/package_element_factory.h"

#include "model/legacy_cpu_package.h"

std::shared_ptr<NcursesCpuPackageElement> CreatePackageElement(int packageIndex, WINDOW* window,
                                                               std::shared_ptr<CpuPackage> package) {
    // The AMD Zen and K10 packages get elements of their own; they are checked here first once
    // the AMD model exists.
    if (std::dynamic_pointer_cast<LegacyCpuPackage>(package)) {
        return std::make_shared<NcursesLegacyCpuPackageElement>(window, packageIndex, std::move(package));
    }
    return std::make_shared<NcursesCpuPackageElement>(window, packageIndex, std::move(package));
}
