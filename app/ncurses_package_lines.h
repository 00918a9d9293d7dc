// The lines of a package box: one temperature/load line per reading and the power line.
#pragma once

#include "app/min_max_average.h"
#include "app/ncurses_element.h"
#include "app/power_report_provider.h"
#include "app/temp_load_provider.h"

#include <memory>

// Label, current temperature (coloured when critical or throttling), minimum, maximum and
// average since start, and the load.
class NcursesTempLoadElement : public NcursesElement {
public:
    NcursesTempLoadElement(WINDOW* window, std::shared_ptr<ITempLoadProvider> provider);

    int Layout(int startRow) override;
    void Refresh() override;
    void Draw() override;

    const MinMaxAverage& GetStatistics() const { return statistics; }

protected:
    std::shared_ptr<ITempLoadProvider> provider;
    MinMaxAverage statistics;
    short criticalPair;
    short warningPair;
};

// "Power:" then package, cores, graphics, uncore and DRAM power.
class NcursesPowerReportElement : public NcursesElement {
public:
    NcursesPowerReportElement(WINDOW* window, std::shared_ptr<IPowerReportProvider> provider);

    int Layout(int startRow) override;
    void Refresh() override;
    void Draw() override;

private:
    std::shared_ptr<IPowerReportProvider> provider;
};
