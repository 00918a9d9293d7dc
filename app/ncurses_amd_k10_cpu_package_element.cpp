/*
 * Lays out a K10 package box: the frame and header, then one temperature/load line per die, each
 * with its own provider labelled "Die #" followed by the die's key.
 */
#include "app/ncurses_amd_k10_cpu_package_element.h"

#include "amd/amd_k10_package.h"
#include "app/amd_k10_temp_load_provider.h"

NcursesAmdK10CpuPackageElement::NcursesAmdK10CpuPackageElement(WINDOW* window, int packageIndex,
                                                               std::shared_ptr<AmdK10Package> package)
    : NcursesCpuPackageElement(window, packageIndex, package), k10Package(std::move(package)) {}

int NcursesAmdK10CpuPackageElement::Layout(int row) {
    const auto& dies = k10Package->GetDies().children;
    startRow = row;
    // Height is the die count plus three rows. For example, two dies give 5 rows, with the die
    // lines starting at startRow + 2.
    height = static_cast<int>(dies.size()) + 3;
    withPower = false;
    DrawFrame();
    DrawHeader();
    int lineRow = startRow + 2;
    for (const auto& [key, die] : dies) {
        auto line = std::make_shared<NcursesTempLoadElement>(
            window, std::make_shared<AmdK10TempLoadProvider>(die.get(), "Die #" + std::to_string(key)));
        AddChild(line);
        line->Layout(lineRow);
        ++lineRow;
    }
    return height;
}
