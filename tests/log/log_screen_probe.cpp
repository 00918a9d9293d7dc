// The display and a log record taken at the same refresh on a simulated machine: writes the
// screen rows ("screen.txt"), the CSV header and record ("log.csv") and the JSON record
// ("log.jsonl") into the directory named by its argument, for log_test.py to compare.
#include "app/log_format.h"
#include "app/log_readings.h"
#include "app/ncurses_cpu_information_element.h"
#include "app/package_element_factory.h"
#include "app/program.h"
#include "model/system.h"
#include "platform/measure_cpu_clock.h"
#include "platform/optimal_hw_timer.h"
#include "support/pty_screen.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string directory = argv[1];
    System* system = System::Instance();
    if (system->Init() != kSystemOk) {
        return 3;
    }
    OptimalHwTimer hwTimer(system->GetKernel());
    const float measured = hwTimer.Init() ? MeasureCpuClock(&hwTimer, true) : 0.0f;
    const int64_t measuredClock = static_cast<int64_t>(measured * 1000.0f);
    UpdateAllPackages();
    const LogReadings readings(system->GetPackages(), measuredClock);

    // Rows enough for the biggest machine's boxes, as wide as the monitor's usual terminal.
    PtyScreen screen(1000, 80);
    std::vector<std::shared_ptr<NcursesElement>> elements;
    auto& packages = system->GetPackages();
    auto information = std::make_shared<NcursesCpuInformationElement>(screen.window, packages, measuredClock);
    int row = information->Layout(0);
    elements.push_back(information);
    for (size_t i = 0; i < packages.size(); ++i) {
        auto element = CreatePackageElement(static_cast<int>(i), screen.window, packages[i]);
        row += element->Layout(row);
        elements.push_back(element);
    }

    // One refresh: the model, then the screen and the record from the same values.
    UpdateAllPackages();
    for (const auto& element : elements) {
        element->Draw();
    }
    const LogRecord record = readings.Take();

    std::ofstream rows(directory + "/screen.txt");
    for (int r = 0; r < row; ++r) {
        rows << screen.Row(r) << '\n';
    }
    std::ofstream csv(directory + "/log.csv");
    auto csvFormat = MakeCsvFormatter(readings);
    csv << csvFormat->Header() << csvFormat->Record(record);
    std::ofstream json(directory + "/log.jsonl");
    json << MakeJsonFormatter(readings)->Record(record);
    DestroySystems();
    return 0;
}
