/*
 * Holds the two kinds of one-row line inside a package box. Draw writes the static label and
 * forgets the remembered shown values. Refresh writes a field only when its ShownValue reports a
 * change, so each second only the fields that moved are redrawn. The temperature line also adds
 * every reading to its MinMaxAverage.
 */
#include "app/ncurses_package_lines.h"

#include "app/display_text.h"
#include "app/multilingual_gui.h"
#include "app/ncurses_colors.h"
#include "app/ncurses_text.h"
#include "model/sensor_types.h"

namespace {

// The label is written at column 1, padded to 11 columns, with its colon at column 12, so values
// start right after it.
constexpr int kValueColumn = 13;
// Each field is as wide as its widest text, so a shorter value overwrites all of a longer one
// ("100%" falling to "8%", a critical " 100°C (!) " cooling to " 97°C ").
constexpr int kCurrentWidth = 11;  // " 100°C (!) "
constexpr int kCellWidth = 7;      // " 100°C "
constexpr int kPowerWidth = 8;     // " 100.0W "
constexpr int kLoadWidth = 6;      // " 100% "
// What the current-value field remembers for a sensor without a reading.
constexpr int64_t kNoReading = INT64_MIN;

}  // namespace

// The colour pairs are looked up once here; Refresh only picks between them.
NcursesTempLoadElement::NcursesTempLoadElement(WINDOW* window, std::shared_ptr<ITempLoadProvider> provider)
    : NcursesElement(window),
      provider(std::move(provider)),
      criticalPair(NcursesColors::Instance()->GetPair(COLOR_RED)),
      warningPair(NcursesColors::Instance()->GetPair(COLOR_YELLOW)) {}

int NcursesTempLoadElement::Layout(int row) {
    startRow = row;
    height = 1;
    return height;
}

void NcursesTempLoadElement::ForgetShownValues() {
    shownLoad_.Forget();
    shownCurrent_.Forget();
    shownStatistics_.Forget();
}

void NcursesTempLoadElement::Draw() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    ForgetShownValues();
    if (SensorTemperature* sensor = provider->GetTemperatureSensor()) {
        // Cut to 11 bytes plus the colon, so the label ends before kValueColumn.
        ncurses_text::Put(window, Top(), 1, sensor->GetName().substr(0, 11) + ":");
    } else if (const std::string label = provider->GetLabel(); !label.empty()) {
        ncurses_text::Put(window, Top(), 1, label.substr(0, 11) + ":");
    }
}

void NcursesTempLoadElement::Refresh() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    using namespace ncurses_text;
    const int top = Top();
    // Load is written before the sensor check, so a core without a temperature sensor still shows
    // its load.
    if (provider->HasLoad() && provider->GetLoadSource() != nullptr) {
        const int64_t load = provider->GetLoadSource()->GetUtilization();
        if (shownLoad_.Changes(load)) {
            Padded(window, top, StatisticsColumn(window, 3), kLoadWidth, display_text::Load(load, 0));
        }
    }
    SensorTemperature* sensor = provider->GetTemperatureSensor();
    if (sensor == nullptr) {
        return;
    }
    // A sensor without a reading shows "N/A", and its statistics hold readings only.
    const bool available = sensor->IsAvailable();
    // kNoReading differs from every reading, so losing a reading counts as a change and "N/A"
    // replaces the old figure.
    const int64_t value = available ? sensor->GetValue() : kNoReading;
    short pair = 0;
    // Critical wins over throttling; pair 0 means no colour, which is also the case on a terminal
    // without colours.
    if (available && has_colors()) {
        if (sensor->IsCritical()) {
            pair = criticalPair;
        } else if (sensor->IsThrottling()) {
            pair = warningPair;
        }
    }
    if (available) {
        // Only real readings enter the statistics, so "N/A" periods do not drag down the minimum
        // or the average.
        statistics.Add(static_cast<int32_t>(value));
    }
    const bool warning = available && (sensor->HasWarning() || sensor->IsCritical());
    // The mark and the colour pair are compared with the value, so a colour change at the same
    // temperature still redraws the field.
    if (shownCurrent_.Changes({value, warning, pair})) {
        if (pair > 0) wattr_on(window, COLOR_PAIR(pair), nullptr);
        Padded(window, top, kValueColumn, kCurrentWidth,
               available ? display_text::TemperatureCell(value, 0, warning) : display_text::NotAvailableCell());
        if (pair > 0) wattr_off(window, COLOR_PAIR(pair), nullptr);
    }
    if (shownStatistics_.Changes({statistics.minimum, statistics.maximum, statistics.average})) {
        const auto cell = [&](int32_t figure) {
            // Until the first reading (count 0) the three statistics fields show "N/A".
            return statistics.count > 0 ? display_text::TemperatureCell(figure, 0, false) : display_text::NotAvailableCell();
        };
        Padded(window, top, StatisticsColumn(window, 0), kCellWidth, cell(statistics.minimum));
        Padded(window, top, StatisticsColumn(window, 1), kCellWidth, cell(statistics.maximum));
        Padded(window, top, StatisticsColumn(window, 2), kCellWidth, cell(statistics.average));
    }
}

NcursesPowerReportElement::NcursesPowerReportElement(WINDOW* window, std::shared_ptr<IPowerReportProvider> provider)
    : NcursesElement(window), provider(std::move(provider)) {}

int NcursesPowerReportElement::Layout(int row) {
    startRow = row;
    height = 1;
    return height;
}

void NcursesPowerReportElement::Draw() {
    // After an erase, the next Refresh has to rewrite all five figures.
    shown_.Forget();
    ncurses_text::Label(window, Top(), 1, MultilingualGui::Instance()->GetText(kTextPower));
}

void NcursesPowerReportElement::Refresh() {
    using namespace ncurses_text;
    const int top = Top();
    const std::array<int64_t, 5> powers = {provider->GetPackagePower(), provider->GetCoresPower(),
                                           provider->GetGraphicsPower(), provider->GetUncorePower(),
                                           provider->GetDramPower()};
    // The five figures are compared as a whole, so a change in any of them rewrites the entire
    // line.
    if (!shown_.Changes(powers)) {
        return;
    }
    Padded(window, top, kValueColumn, kPowerWidth, display_text::Power(powers[0], 1));
    for (int k = 0; k < 4; ++k) {
        // Index k + 1 puts cores, graphics, uncore and DRAM, in that order, into statistics
        // columns 0 to 3.
        Padded(window, top, StatisticsColumn(window, k), kPowerWidth, display_text::Power(powers[static_cast<size_t>(k) + 1], 1));
    }
}
