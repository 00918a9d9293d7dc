// The lines of a package box: one temperature/load line per reading and the power line.
#pragma once

#include "app/min_max_average.h"
#include "app/ncurses_element.h"
#include "app/power_report_provider.h"
#include "app/shown_value.h"
#include "app/temp_load_provider.h"

#include <array>
#include <cstdint>
#include <memory>
#include <tuple>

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
    // Forgets what the fields show, for a redraw of the erased window.
    void ForgetShownValues();

    std::shared_ptr<ITempLoadProvider> provider;
    MinMaxAverage statistics;
    short criticalPair;
    short warningPair;

private:
    ShownValue<int64_t> shownLoad_;
    ShownValue<std::tuple<int64_t, bool, short>> shownCurrent_;  // value, warning mark, colour pair
    ShownValue<std::array<int32_t, 3>> shownStatistics_;         // minimum, maximum, average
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
    ShownValue<std::array<int64_t, 5>> shown_;
};
