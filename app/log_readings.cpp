/*
 * Builds the list of readings to log from the CPU packages once, and reads them all on each Take.
 * The constructor walks the packages in order: identification, power figures, temperature limit
 * and design power, the package box's temperature and load lines, package-wide clock, multiplier,
 * voltage and effective clock, then each core with its threads. A bus clock follows the last
 * package when the first package has a bus provider. Each reading is a family, a place and a
 * closure. Closures hold providers by shared pointer, by raw pointers into lines_, or by this for
 * the frequency and VID helpers. The order of adding is the order of record values and of the keys
 * and samples the formats write.
 */
#include "app/log_readings.h"

#include "amd/amd_blocks.h"
#include "amd/amd_k10_package.h"
#include "amd/amd_zen_package.h"
#include "amd/amd_zen_temp_sensors.h"
#include "app/amd_k10_temp_load_provider.h"
#include "app/amd_zen_temp_load_provider.h"
#include "app/info_fields_as.h"
#include "app/log_availability.h"
#include "app/power_report_provider.h"
#include "app/temp_load_provider.h"
#include "model/cpu_package.h"
#include "model/legacy_cpu_package.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "model/sensor_kinds.h"
#include "model/sensor_types.h"

#include <cctype>
#include <ctime>
#include <set>

namespace {

using log_availability::OfPowerFigure;
using log_availability::OfSensor;
using log_availability::OfSetFigure;

// Only spaces are trimmed; text of spaces alone gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An absent property gives empty text, which the JSON format leaves out of its identification
// fields.
std::string PropertyText(CpuPackage& package, int id) {
    auto property = package.GetProperty(id);
    return property ? Trimmed(property->ToString()) : std::string();
}

// Null both when the property is absent and when it is not a ValueProperty.
std::shared_ptr<ValueProperty> ValuePropertyOf(CpuPackage& package, int id) {
    return std::dynamic_pointer_cast<ValueProperty>(package.GetProperty(id));
}

// "CCD #0" -> "ccd0", "Tctl" -> "tctl", "Core 2 (A)" -> "core2_a".
std::string Slug(const std::string& name) {
    std::string slug;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            // A run of other characters becomes one underscore, and an underscore between a letter
            // and a digit is dropped. So "CCD #0" builds "ccd_" and the '0' then removes that
            // underscore, giving "ccd0". "Core 2 (A)" gives "core2_a", with its trailing
            // underscore stripped below.
            const bool digitAfterLetter = std::isdigit(u) && !slug.empty() && slug.back() == '_' && slug.size() > 1 &&
                                          std::isalpha(static_cast<unsigned char>(slug[slug.size() - 2]));
            if (digitAfterLetter) slug.pop_back();
            slug += static_cast<char>(std::tolower(u));
        } else if (!slug.empty() && slug.back() != '_') {
            slug += '_';
        }
    }
    while (!slug.empty() && slug.back() == '_') slug.pop_back();
    return slug;
}

// Looks through the package's info fields of that type, taken as TypedSensor, for a sensor of the
// kind.
bool HasSensorOfKind(CpuPackage& package, const InfoFieldType& type, int kind) {
    for (const auto& sensor : InfoFieldsAs<TypedSensor>(package, type)) {
        if (sensor->GetKind() == kind) return true;
    }
    return false;
}

// AddCore compares a core's index with this count to decide whether that core gets a voltage
// reading.
int CountSensorsOfKind(CpuPackage& package, const InfoFieldType& type, int kind) {
    int count = 0;
    for (const auto& sensor : InfoFieldsAs<TypedSensor>(package, type)) {
        count += sensor->GetKind() == kind ? 1 : 0;
    }
    return count;
}

// Whether any thread of the core has the sensor that member picks.
template <typename Member>
bool AnyThreadHas(Block<Thread>& core, Member member) {
    // Null threads are skipped; ->* reads the member through its pointer, and a non-null sensor
    // counts.
    for (const auto& [key, thread] : core.children) {
        if (thread && (thread.get()->*member)) return true;
    }
    return false;
}

// -1 and an empty sensor mean the reading is not tied to that level; the label and column builders
// skip them.
ReadingPlace PackagePlace(int package) { return {package, -1, -1, {}}; }
ReadingPlace CorePlace(int package, int core) { return {package, core, -1, {}}; }
ReadingPlace ThreadPlace(int package, int core, int thread) { return {package, core, thread, {}}; }
ReadingPlace SensorPlace(int package, const std::string& sensor) { return {package, -1, -1, sensor}; }

// The family's metric is part of the key, so the same place in two families never clashes. -1 is
// printed as it is, as in "package_temperature/0/-1/-1/Tctl".
std::string PlaceKey(const ReadingFamily& family, const ReadingPlace& place) {
    return std::string(family.metric) + '/' + std::to_string(place.package) + '/' + std::to_string(place.core) + '/' +
           std::to_string(place.thread) + '/' + place.sensor;
}

// UTC time with a three-digit millisecond part and a trailing "Z". tv_nsec / 1000000 is 0 to 999,
// so "%03ld" always gives three digits.
std::string IsoTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03ldZ", now.tv_nsec / 1000000);
    return text;
}

}  // namespace

LogReadings::LogReadings(const std::vector<std::shared_ptr<CpuPackage>>& packages, int64_t measuredClock)
    : packages_(packages), measuredClock_(measuredClock), frequency_(&packages_, measuredClock), vid_(packages_) {
    for (size_t i = 0; i < packages_.size(); ++i) {
        AddPackage(static_cast<int>(i), *packages_[i]);
    }
    // The bus clock is a single reading taken from package 0's figure, added after every package's
    // readings.
    if (!packages_.empty() && packages_.front()->GetBusProvider()) {
        Add(reading_family::kBusClock, ReadingPlace{}, [this] { return OfSetFigure(frequency_.GetFrequencyInfo(0, -1).bus); });
    }
}

LogReadings::~LogReadings() = default;

void LogReadings::Add(const ReadingFamily& family, ReadingPlace place, std::function<std::optional<int64_t>()> read) {
    // Two lines of one name (a Tctl beside each CCD's Tdie) stay apart: "Tctl", "Tctl 2".
    const std::string sensor = place.sensor;
    // A duplicate key fails to insert. The suffix is always added to the saved name, not to the
    // previous attempt, so successive duplicates of "Tctl" become "Tctl 2", then "Tctl 3".
    for (int n = 2; !places_.insert(PlaceKey(family, place)).second; ++n) {
        place.sensor = sensor + " " + std::to_string(n);
    }
    readings_.push_back({&family, std::move(place), std::move(read)});
}

void LogReadings::AddPackage(int index, CpuPackage& package) {
    using namespace reading_family;
    // One identity per package, in package index order.
    identities_.push_back({index, PropertyText(package, PropertyId::ProcessorModel),
                           PropertyText(package, PropertyId::CodeName), PropertyText(package, PropertyId::Cpuid)});
    AddPower(index, package);

    // The limit the package box shows beside its column titles.
    auto limit = ValuePropertyOf(package, PropertyId::TemperatureLimit);
    // A TemperatureLimit property is preferred and labelled TCaseMax; only without it is TjMax
    // used.
    const bool caseLimit = limit != nullptr;
    if (!limit) limit = ValuePropertyOf(package, PropertyId::TjMax);
    if (limit) {
        Add(kTemperatureLimit, SensorPlace(index, caseLimit ? "TCaseMax" : "TjMax"),
            [limit] { return OfSetFigure(limit->GetValue()); });
    }
    if (auto tdp = ValuePropertyOf(package, PropertyId::ThermalDesignPower)) {
        Add(kThermalDesignPower, PackagePlace(index), [tdp] { return OfSetFigure(tdp->GetValue()); });
    }

    AddLines(index, package);

    // The information box's figures, for every package.
    const auto& cores = package.GetCores();
    bool clocked = false;
    bool multiplied = false;
    for (const auto& core : cores) {
        clocked |= AnyThreadHas(*core, &Thread::frequencySensor);
        multiplied |= AnyThreadHas(*core, &Thread::ratioSensor);
    }
    // The package clock is logged when any thread has a frequency sensor, or when a measured clock
    // above 0 was passed in.
    if (clocked || measuredClock_ > 0) {
        Add(kPackageClock, PackagePlace(index), [this, index] { return OfSetFigure(frequency_.GetFrequencyInfo(index, -1).frequency); });
    }
    if (multiplied) {
        Add(kPackageMultiplier, PackagePlace(index), [this, index] { return OfSetFigure(frequency_.GetFrequencyInfo(index, -1).ratio); });
    }
    if (HasSensorOfKind(package, InfoFieldType::Voltage, SensorKind::VoltageCore)) {
        Add(kPackageVoltage, PackagePlace(index), [this, index] { return OfSetFigure(vid_.GetVid(index, -1)); });
    }
    if (HasSensorOfKind(package, InfoFieldType::Frequency, SensorKind::FrequencyCoreEffective)) {
        Add(kPackageEffectiveClock, PackagePlace(index),
            [this, index] { return OfSetFigure(frequency_.GetEffectiveFrequency(index, -1)); });
    }
    // Cores come after the package-wide figures, so their readings follow them in every record.
    for (size_t c = 0; c < cores.size(); ++c) {
        AddCore(index, package, static_cast<int>(c));
    }
}

// The power line of the package box, made by the provider the box uses. A figure gets a reading
// when the package has the sensors behind it (the Zen line has no graphics or DRAM figure);
// the provider's -1 then marks an interval without a reading.
void LogReadings::AddPower(int index, CpuPackage& package) {
    // A package without power fields gets no provider and no power readings.
    if (package.GetInfoFields(InfoFieldType::Power).empty()) {
        return;
    }
    std::shared_ptr<IPowerReportProvider> power;
    // The provider is chosen by package class; a package that is neither Zen nor legacy gets no
    // power readings.
    const bool zen = dynamic_cast<AmdZenPackage*>(&package) != nullptr;
    if (zen) {
        power = std::make_shared<AmdZenPowerReportProvider>(&package);
    } else if (dynamic_cast<LegacyCpuPackage*>(&package) != nullptr) {
        power = std::make_shared<LegacyPowerReportProvider>(&package);
    } else {
        return;
    }
    powers_.push_back(power);
    auto has = [&package](int kind) { return HasSensorOfKind(package, InfoFieldType::Power, kind); };
    // Uncore is offered only when both the package and cores sensors exist. Graphics and DRAM are
    // never offered on Zen.
    const bool whole = has(SensorKind::PowerPackage);
    const bool cores = has(SensorKind::PowerCores);
    const struct {
        const char* sensor;
        int64_t (IPowerReportProvider::*figure)();
        bool exists;
    } figures[] = {
        {"package", &IPowerReportProvider::GetPackagePower, whole},
        {"cores", &IPowerReportProvider::GetCoresPower, cores},
        {"graphics", &IPowerReportProvider::GetGraphicsPower, !zen && has(SensorKind::PowerGraphics)},
        {"uncore", &IPowerReportProvider::GetUncorePower, whole && cores},
        {"dram", &IPowerReportProvider::GetDramPower, !zen && has(SensorKind::PowerDram)},
    };
    for (const auto& f : figures) {
        if (!f.exists) continue;
        // The closure holds its own shared pointer to the provider and calls the chosen figure
        // through the member pointer.
        Add(reading_family::kPackagePower, SensorPlace(index, f.sensor),
            [power, figure = f.figure] { return OfPowerFigure((power.get()->*figure)()); });
    }
}

// The temperature/load lines of the package box, with the providers its element lays out.
void LogReadings::AddLines(int index, CpuPackage& package) {
    const auto& cores = package.GetCores();
    // Maps a core block back to its position in GetCores, or -1 when it is not there. AddLine then
    // treats a -1 line as a package-wide sensor.
    auto coreIndex = [&cores](const Block<Thread>* core) {
        for (size_t c = 0; c < cores.size(); ++c) {
            if (cores[c].get() == core) return static_cast<int>(c);
        }
        return -1;
    };
    if (auto* zen = dynamic_cast<AmdZenPackage*>(&package)) {
        const auto temperatures = InfoFieldsAs<SensorTemperature>(package, InfoFieldType::Temperature);
        bool ccdTemperatures = false;
        // True when any of the package's temperature sensors is a per-CCD one.
        for (const auto& sensor : temperatures) ccdTemperatures |= sensor->GetKind() == kKindTccd;
        auto addCcd = [&](AmdCcd* ccd) {
            auto line = std::make_shared<AmdZenTempLoadProvider>(ccd);
            AddLine(index, line, -1);
            // Per-core lines under a CCD are added only when its provider reports nested lines.
            if (!line->HasNestedLines()) return;
            for (const auto& [complexKey, complex] : ccd->children) {
                for (const auto& [coreKey, core] : complex->children) {
                    AddLine(index, std::make_shared<GenericTempLoadProvider>(core.get()), coreIndex(core.get()));
                }
            }
        };
        auto addSensor = [&](SensorTemperature* sensor) {
            AddLine(index, std::make_shared<AmdZenTempLoadProvider>(sensor), -1);
        };
        // With per-CCD sensors, the Tctl and Tdie sensors come first, then the CCD lines.
        // Otherwise each CCD is followed by its own secondary sensor, if it has one.
        if (ccdTemperatures) {
            for (const auto& sensor : temperatures) {
                if (sensor->GetKind() == kKindTctl || sensor->GetKind() == kKindTdie) addSensor(sensor.get());
            }
            for (const auto& [key, ccd] : zen->GetCcds().children) addCcd(ccd.get());
        } else {
            for (const auto& [key, ccd] : zen->GetCcds().children) {
                addCcd(ccd.get());
                if (ccd->secondaryTemperatureSensor) addSensor(ccd->secondaryTemperatureSensor.get());
            }
        }
    } else if (auto* k10 = dynamic_cast<AmdK10Package*>(&package)) {
        // One line per die.
        for (const auto& [key, die] : k10->GetDies().children) {
            AddLine(index, std::make_shared<AmdK10TempLoadProvider>(die.get()), -1);
        }
    } else {
        // Any other package gives one line per core, each logged as that core's temperature.
        for (size_t c = 0; c < cores.size(); ++c) {
            AddLine(index, std::make_shared<GenericTempLoadProvider>(cores[c].get()), static_cast<int>(c));
        }
    }
}

// A core's line gives the core's temperature (its load is the core's, logged with the core);
// any other line is a package-wide sensor with the load of what it covers.
void LogReadings::AddLine(int index, const std::shared_ptr<ITempLoadProvider>& line, int core) {
    // The line is stored even without a sensor; this keeps it alive for the raw pointer its
    // closures capture.
    lines_.push_back(line);
    ITempLoadProvider* provider = line.get();
    SensorTemperature* sensor = provider->GetTemperatureSensor();
    if (sensor == nullptr) {
        return;
    }
    // A core's line adds only the temperature here; that core's load is added by AddCore.
    if (core >= 0) {
        Add(reading_family::kCoreTemperature, CorePlace(index, core),
            [provider] { return OfSensor(provider->GetTemperatureSensor()); });
        return;
    }
    // "Tdie Temperature" is the "Tdie" sensor of a temperature family.
    std::string name = sensor->GetName();
    const std::string suffix = " Temperature";
    // The suffix is cut only when something precedes it, so "Tdie Temperature" becomes "Tdie".
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.erase(name.size() - suffix.size());
    }
    Add(reading_family::kPackageTemperature, SensorPlace(index, name),
        [provider] { return OfSensor(provider->GetTemperatureSensor()); });
    // A sensor line gets a load reading only when its provider has load and a source for it.
    if (provider->HasLoad() && provider->GetLoadSource() != nullptr) {
        Add(reading_family::kSensorLoad, SensorPlace(index, name),
            [provider]() -> std::optional<int64_t> { return provider->GetLoadSource()->GetUtilization(); });
    }
}

void LogReadings::AddCore(int index, CpuPackage& package, int c) {
    using namespace reading_family;
    // AddCore makes its own provider for the core's load, apart from any core line that AddLines
    // made.
    Block<Thread>& core = *package.GetCores()[static_cast<size_t>(c)];
    auto line = std::make_shared<GenericTempLoadProvider>(&core);
    lines_.push_back(line);
    ITempLoadProvider* provider = line.get();
    // Every core gets a load reading, whatever sensors it has.
    Add(kCoreLoad, CorePlace(index, c), [provider]() -> std::optional<int64_t> { return provider->GetLoadSource()->GetUtilization(); });
    if (AnyThreadHas(core, &Thread::frequencySensor)) {
        Add(kCoreClock, CorePlace(index, c), [this, index, c] { return OfSetFigure(frequency_.GetFrequencyInfo(index, c).frequency); });
    }
    if (AnyThreadHas(core, &Thread::ratioSensor)) {
        Add(kCoreMultiplier, CorePlace(index, c), [this, index, c] { return OfSetFigure(frequency_.GetFrequencyInfo(index, c).ratio); });
    }
    // Voltage goes to the first N cores, where N is the number of core voltage sensors; 4 sensors
    // cover cores 0 to 3.
    if (c < CountSensorsOfKind(package, InfoFieldType::Voltage, SensorKind::VoltageCore)) {
        Add(kCoreVoltage, CorePlace(index, c), [this, index, c] { return OfSetFigure(vid_.GetVid(index, c)); });
    }
    if (frequency_.HasEffectiveClock() && AnyThreadHas(core, &Thread::effectiveFrequencySensor)) {
        Block<Thread>* block = &core;
        // Yields no value for the interval when any thread's effective clock sensor gives none.
        Add(kCoreEffectiveClock, CorePlace(index, c), [this, index, c, block]() -> std::optional<int64_t> {
            for (const auto& [key, thread] : block->children) {
                if (thread && !OfSensor(thread->effectiveFrequencySensor.get())) return std::nullopt;
            }
            return frequency_.GetEffectiveFrequency(index, c);
        });
    }
    // Logical processors: their load, and their effective clock where each measures its own.
    std::set<const Sensor*> effectiveSensors;
    for (const auto& [key, thread] : core.children) {
        if (thread && thread->effectiveFrequencySensor) effectiveSensors.insert(thread->effectiveFrequencySensor.get());
    }
    for (const auto& [key, thread] : core.children) {
        if (!thread) continue;
        Thread* t = thread.get();
        // The thread place uses the Linux CPU number, not the thread's position within its core.
        const int cpu = static_cast<int>(t->info.cpu);
        Add(kThreadLoad, ThreadPlace(index, c, cpu), [t]() -> std::optional<int64_t> { return t->GetUtilization(); });
        if (effectiveSensors.size() > 1 && t->effectiveFrequencySensor) {
            Add(kThreadEffectiveClock, ThreadPlace(index, c, cpu), [t] { return OfSensor(t->effectiveFrequencySensor.get()); });
        }
    }
}

// The timestamp is taken before the readings, and values holds one entry per reading in readings_
// order, empty when that reading had none.
LogRecord LogReadings::Take() const {
    LogRecord record;
    record.time = IsoTimeNow();
    record.values.reserve(readings_.size());
    for (const auto& reading : readings_) {
        record.values.push_back(reading.read());
    }
    return record;
}

// Joins the non-empty parts with underscores: the place, the sensor slug, the family word and the
// unit. A core temperature gives "pkg0_core3_temp_c", a thread load gives
// "pkg0_core3_cpu7_load_pct", and the package power figure gives "pkg0_package_power_w".
std::string ColumnName(const Reading& reading) {
    const ReadingPlace& place = reading.place;
    std::string name;
    auto part = [&name](const std::string& text) {
        if (text.empty()) return;
        if (!name.empty()) name += '_';
        name += text;
    };
    if (place.package >= 0) part("pkg" + std::to_string(place.package));
    if (place.core >= 0) part("core" + std::to_string(place.core));
    if (place.thread >= 0) part("cpu" + std::to_string(place.thread));
    part(Slug(place.sensor));
    part(reading.family->word);
    part(UnitsOf(reading.family->quantity).columnUnit);
    return name;
}

// Three fields in a fixed order, each named with the package prefix, such as "pkg1_model"; the
// text may be empty.
std::vector<std::pair<std::string, std::string>> IdentityFields(const PackageIdentity& identity) {
    const std::string prefix = "pkg" + std::to_string(identity.package) + "_";
    return {{prefix + "model", identity.model}, {prefix + "code_name", identity.codeName}, {prefix + "cpuid", identity.cpuid}};
}
