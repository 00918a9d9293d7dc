// One box per processor package: optional power line, header with the temperature limit and
// the column titles, and one temperature/load line per core.
#pragma once

#include "app/ncurses_element.h"
#include "app/ncurses_package_lines.h"

#include <memory>
#include <vector>

class CpuPackage;
class ValueProperty;

class NcursesCpuPackageElement : public NcursesElement {
public:
    NcursesCpuPackageElement(WINDOW* window, int packageIndex, std::shared_ptr<CpuPackage> package);

    int Layout(int startRow) override;
    void Refresh() override;
    void Draw() override;
    void Scroll(int delta) override;

    void AddChild(std::shared_ptr<NcursesElement> element);

    const std::vector<std::shared_ptr<NcursesElement>>& GetChildren() const { return children; }

protected:
    // The box with one line per core; withPower adds the power line above the header.
    int LayoutCores(int startRow, bool withPower);
    void DrawHeader();

    std::vector<std::shared_ptr<NcursesElement>> children;
    std::vector<std::shared_ptr<NcursesTempLoadElement>> tempLoadChildren;
    std::shared_ptr<NcursesPowerReportElement> powerElement;
    std::shared_ptr<CpuPackage> package;
    std::shared_ptr<ValueProperty> limitProperty;
    int packageIndex;
    bool withPower = false;
};

// The box of a legacy (Intel, VIA) package: with a power line when the package measures power.
class NcursesLegacyCpuPackageElement : public NcursesCpuPackageElement {
public:
    using NcursesCpuPackageElement::NcursesCpuPackageElement;
    int Layout(int startRow) override;
};
