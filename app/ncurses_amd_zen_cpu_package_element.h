// The box of a Zen package: the power line (package, cores, uncore), then the Tctl/Tdie lines
// and one line per CCD, whose cores get nested lines of their own when the SMU table gives
// each core a temperature.
#pragma once

#include "app/ncurses_cpu_package_element.h"
#include "app/ncurses_package_lines.h"

#include <memory>
#include <vector>

class AmdCcd;
class AmdZenPackage;
template <typename T>
class Block;

// A temperature line that may head nested lines: a CCD line (level -1) lays out one nested
// line (level 0) per core of the CCD when its provider reports nested lines.
class NcursesAmdZenTempLoadElement : public NcursesTempLoadElement {
public:
    static constexpr int kTopLevel = -1;

    NcursesAmdZenTempLoadElement(WINDOW* window, std::shared_ptr<ITempLoadProvider> provider, int level);

    int Layout(int startRow) override;
    void Refresh() override;
    void Draw() override;
    void Scroll(int delta) override;

    const std::vector<std::shared_ptr<NcursesAmdZenTempLoadElement>>& GetNested() const { return nested; }

private:
    int level;
    std::vector<std::shared_ptr<NcursesAmdZenTempLoadElement>> nested;
};

class NcursesAmdZenCpuPackageElement : public NcursesCpuPackageElement {
public:
    NcursesAmdZenCpuPackageElement(WINDOW* window, int packageIndex, std::shared_ptr<AmdZenPackage> package);

    int Layout(int startRow) override;

protected:
    // The box over the package's sensor lists and these CCDs.
    int LayoutZen(int startRow, const Block<AmdCcd>& ccds);

private:
    std::shared_ptr<AmdZenPackage> zenPackage;
};
