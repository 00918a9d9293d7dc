/*
 * Builds the Zen package box and its lines. LayoutZen picks the lines from the package's
 * temperature fields: per-core load lines when there are none, Tctl/Tdie lines followed by the CCD
 * lines when any Tccd sensor exists, and otherwise each CCD line followed by its secondary sensor
 * line. A CCD line is a top-level NcursesAmdZenTempLoadElement, which lays out nested per-core
 * lines under itself and passes Draw, Refresh and Scroll on to them. Draw and Refresh hold the
 * recursive mutex, which Draw's call to Refresh takes a second time.
 */
#include "app/ncurses_amd_zen_cpu_package_element.h"

#include "amd/amd_zen_package.h"
#include "amd/amd_zen_temp_sensors.h"
#include "app/amd_zen_temp_load_provider.h"
#include "app/info_fields_as.h"
#include "app/temp_load_provider.h"
#include "model/cpu_package.h"
#include "model/sensor_types.h"

namespace {

}  // namespace

NcursesAmdZenTempLoadElement::NcursesAmdZenTempLoadElement(WINDOW* window, std::shared_ptr<ITempLoadProvider> provider,
                                                           int level)
    : NcursesTempLoadElement(window, std::move(provider)), level(level) {}

int NcursesAmdZenTempLoadElement::Layout(int row) {
    startRow = row;
    // A line with neither a temperature nor a load has nothing to show: it takes no row (a CCD
    // without a sensor of its own, whose cores still get their lines).
    height = provider->GetTemperatureSensor() != nullptr || provider->GetLoadSource() != nullptr ? 1 : 0;
    auto* zen = dynamic_cast<AmdZenTempLoadProvider*>(provider.get());
    // Only a top-level line over a Zen provider with a CCD that reports nested lines gets core
    // lines. The nested lines are level 0, so they stop here and nesting is one level deep.
    if (level != kTopLevel || zen == nullptr || zen->GetCcd() == nullptr || !provider->HasNestedLines()) {
        return height;
    }
    for (const auto& [complexKey, complex] : zen->GetCcd()->children) {
        for (const auto& [coreKey, core] : complex->children) {
            auto line = std::make_shared<NcursesAmdZenTempLoadElement>(
                window, std::make_shared<GenericTempLoadProvider>(core.get()), level + 1);
            nested.push_back(line);
            // Each core line goes at row + height, below the CCD's own row when it has one. For
            // example, with four one-row core lines, a CCD with a sensor takes 5 rows and one
            // without a sensor takes 4.
            height += line->Layout(row + height);
        }
    }
    return height;
}

void NcursesAmdZenTempLoadElement::Draw() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    ForgetShownValues();
    if (SensorTemperature* sensor = provider->GetTemperatureSensor()) {
        // Top-level names are cut to 11 characters, and nested names are indented two spaces and
        // cut to 9, so both end at the same column.
        if (level == kTopLevel) {
            mvwprintw(window, Top(), 1, "%.11s:", sensor->GetName().c_str());
        } else {
            mvwprintw(window, Top(), 1, "  %.9s:", sensor->GetName().c_str());
        }
    }
    for (const auto& line : nested) {
        line->Draw();
    }
    Refresh();
}

void NcursesAmdZenTempLoadElement::Refresh() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    NcursesTempLoadElement::Refresh();
    for (const auto& line : nested) {
        line->Refresh();
    }
}

void NcursesAmdZenTempLoadElement::Scroll(int delta) {
    NcursesTempLoadElement::Scroll(delta);
    for (const auto& line : nested) {
        line->Scroll(delta);
    }
}

NcursesAmdZenCpuPackageElement::NcursesAmdZenCpuPackageElement(WINDOW* window, int packageIndex,
                                                               std::shared_ptr<AmdZenPackage> package)
    : NcursesCpuPackageElement(window, packageIndex, package), zenPackage(std::move(package)) {}

int NcursesAmdZenCpuPackageElement::Layout(int row) {
    return LayoutZen(row, zenPackage->GetCcds());
}

int NcursesAmdZenCpuPackageElement::LayoutZen(int row, const Block<AmdCcd>& ccds) {
    // Any Tccd sensor among the package's temperature fields selects the layout with Tctl/Tdie
    // lines first and the CCD lines after them.
    const auto temperatures = InfoFieldsAs<SensorTemperature>(*package, InfoFieldType::Temperature);
    bool hasCcdTemperatures = false;
    for (const auto& sensor : temperatures) {
        hasCcdTemperatures |= sensor->GetKind() == kKindTccd;
    }
    const bool hasPower = !package->GetInfoFields(InfoFieldType::Power).empty();
    startRow = row;

    if (hasPower) {
        auto line = std::make_shared<NcursesPowerReportElement>(
            window, std::make_shared<AmdZenPowerReportProvider>(package.get()));
        AddChild(line);
        // The power line takes the row below the header, which moves the temperature lines from
        // row + 2 down to row + 3.
        line->Layout(row + 1);
    }

    std::vector<std::shared_ptr<NcursesTempLoadElement>> lines;
    const auto addCcd = [&](AmdCcd* ccd) {
        lines.push_back(std::make_shared<NcursesAmdZenTempLoadElement>(
            window, std::make_shared<AmdZenTempLoadProvider>(ccd), NcursesAmdZenTempLoadElement::kTopLevel));
    };
    const auto addSensor = [&](SensorTemperature* sensor) {
        lines.push_back(std::make_shared<NcursesTempLoadElement>(window, std::make_shared<AmdZenTempLoadProvider>(sensor)));
    };
    if (temperatures.empty()) {
        // No sensor at all (no node: a virtual machine): one line per core with its load.
        int number = 0;
        for (const auto& [ccdKey, ccd] : ccds.children) {
            for (const auto& [complexKey, complex] : ccd->children) {
                for (const auto& [coreKey, core] : complex->children) {
                    lines.push_back(std::make_shared<NcursesTempLoadElement>(
                        window, std::make_shared<GenericTempLoadProvider>(core.get(), "Core #" + std::to_string(number++))));
                }
            }
        }
    } else if (hasCcdTemperatures) {
        for (const auto& sensor : temperatures) {
            // Only Tctl and Tdie sensors get lines of their own here; Tccd and other kinds do not,
            // and every CCD gets its line after them.
            if (sensor->GetKind() == kKindTctl || sensor->GetKind() == kKindTdie) addSensor(sensor.get());
        }
        for (const auto& [key, ccd] : ccds.children) addCcd(ccd.get());
    } else {
        for (const auto& [key, ccd] : ccds.children) {
            // Without Tccd sensors, each CCD line is followed directly by its secondary sensor
            // line when the CCD has one.
            addCcd(ccd.get());
            if (ccd->secondaryTemperatureSensor) addSensor(ccd->secondaryTemperatureSensor.get());
        }
    }

    // The box holds the lines actually laid out (a CCD line with its nested core lines is
    // several rows), so a CCD without a sensor of its own cannot push lines past the frame.
    int lineRow = row + (hasPower ? 3 : 2);
    for (const auto& line : lines) {
        AddChild(line);
        lineRow += line->Layout(lineRow);
    }
    // One row is added for the bottom frame. For example, no power line and three one-row lines
    // give lineRow = row + 5 and a height of 6.
    height = lineRow - row + 1;
    DrawFrame();
    withPower = hasPower;
    return height;
}
