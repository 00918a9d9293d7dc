/*
 * Builds and draws one package's box. The constructor picks the temperature limit for the header.
 * LayoutCores stacks an optional power line and one temperature/load line per core as children.
 * Draw, Refresh and Scroll pass on to those children in the order they were added. Layout has to
 * run before Draw, because DrawHeader reads withPower and DrawFrame reads height, and Layout sets
 * both.
 */
#include "app/ncurses_cpu_package_element.h"

#include "app/display_text.h"
#include "app/multilingual_gui.h"
#include "app/ncurses_text.h"
#include "model/cpu_package.h"
#include "model/format_string.h"
#include "model/property.h"
#include "model/property_ids.h"

namespace {

constexpr int kTextHeaderColumns[] = {kTextMin, kTextMax, kTextAvg, kTextLoad};

}  // namespace

NcursesCpuPackageElement::NcursesCpuPackageElement(WINDOW* window, int packageIndex, std::shared_ptr<CpuPackage> package)
    : NcursesElement(window), package(std::move(package)), packageIndex(packageIndex) {
    // TemperatureLimit is preferred; TjMax is only the fallback, and DrawHeader's label follows
    // whichever was found.
    auto limit = this->package->GetProperty(PropertyId::TemperatureLimit);
    if (!limit) {
        limit = this->package->GetProperty(PropertyId::TjMax);
    }
    // Null when neither property exists or the property found is not a ValueProperty; the header
    // then shows no limit.
    limitProperty = std::dynamic_pointer_cast<ValueProperty>(limit);
}

int NcursesCpuPackageElement::Layout(int row) {
    return LayoutCores(row, false);
}

int NcursesLegacyCpuPackageElement::Layout(int row) {
    // A legacy box gets the power line only when the package lists power info fields, the same
    // test LegacyPowerReportProvider::HasPower makes.
    return LayoutCores(row, !package->GetInfoFields(InfoFieldType::Power).empty());
}

int NcursesCpuPackageElement::LayoutCores(int row, bool power) {
    const auto cores = package->GetCores();
    startRow = row;
    // Rows: top border, header, bottom border, plus cores and the optional power line. With 4
    // cores and power that is 4 + 1 + 3 = 8: power at top+1, header at top+2, cores at
    // top+3..top+6, bottom at top+7.
    height = static_cast<int>(cores.size()) + (power ? 1 : 0) + 3;
    DrawFrame();
    row += 1;
    if (power) {
        auto line = std::make_shared<NcursesPowerReportElement>(
            window, std::make_shared<LegacyPowerReportProvider>(package.get()));
        AddChild(line);
        line->Layout(row);
        row += 1;
    }
    int number = 0;
    for (const auto& core : cores) {
        // The label stands where a core without a temperature sensor (no northbridge in a
        // virtual machine) would show the sensor's name.
        auto line = std::make_shared<NcursesTempLoadElement>(
            window, std::make_shared<GenericTempLoadProvider>(core.get(), "Core #" + std::to_string(number++)));
        AddChild(line);
        // Raised before Layout, so the first core line lands one row below the header row rather
        // than on it.
        row += 1;
        line->Layout(row);
    }
    // DrawHeader reads this to move the header below the power line.
    withPower = power;
    return height;
}

void NcursesCpuPackageElement::AddChild(std::shared_ptr<NcursesElement> element) {
    children.push_back(element);
    // Besides the ordered list, lines are kept by type; a child of another type goes only into
    // children.
    if (auto line = std::dynamic_pointer_cast<NcursesTempLoadElement>(element)) {
        tempLoadChildren.push_back(line);
    } else if (auto power = std::dynamic_pointer_cast<NcursesPowerReportElement>(element)) {
        powerElement = power;
    }
}

void NcursesCpuPackageElement::Refresh() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    for (const auto& child : children) {
        child->Refresh();
    }
}

void NcursesCpuPackageElement::Draw() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    DrawHeader();
    for (const auto& child : children) {
        child->Draw();
    }
    // Puts the values up straight after the labels; the recursive mutex lets Refresh take the lock
    // again.
    Refresh();
}

void NcursesCpuPackageElement::Scroll(int delta) {
    // The box and every child move by the same delta, so their Top() rows stay lined up.
    NcursesElement::Scroll(delta);
    for (const auto& child : children) {
        child->Scroll(delta);
    }
}

void NcursesCpuPackageElement::DrawHeader() {
    IMultilingualGui* gui = MultilingualGui::Instance();
    const int top = Top();
    const int headerRow = top + (withPower ? 2 : 1);
    DrawFrame();
    std::string title;
    FormatString(title, gui->GetText(kTextPackageHeader), packageIndex);
    ncurses_text::Put(window, top, 1, title);
    if (limitProperty) {
        // The label follows the property the constructor settled on.
        const char* label = gui->GetText(limitProperty->GetId() == PropertyId::TjMax ? kTextTjMax : kTextTCaseMax);
        // The value is appended only when the label row was written, since the cursor is otherwise
        // not on that row.
        if (ncurses_text::Label(window, headerRow, 1, label)) {
            ncurses_text::Append(window, display_text::TemperatureCell(limitProperty->GetValue(), 0, false));
        }
    }
    // The four titles sit on the same StatisticsColumn positions that the lines use for their
    // figures.
    for (int k = 0; k < 4; ++k) {
        ncurses_text::Put(window, headerRow, ncurses_text::StatisticsColumn(window, k),
                          std::string(" ") + gui->GetText(kTextHeaderColumns[k]));
    }
}
