// Every reading the display shows, named for a log record and read through the display's own
// data providers (power, temperature/load, clock and voltage providers), so a record holds the
// values the screen shows at the same refresh. Built once after the system is initialised.
#pragma once

#include "app/core_frequency_provider.h"
#include "app/core_vid_provider.h"
#include "app/log_reading_kinds.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CpuPackage;
class IPowerReportProvider;
class ITempLoadProvider;

// Where a reading belongs; -1 or empty where it does not apply. core is the index in the
// package's core list, thread the logical processor's number in Linux.
struct ReadingPlace {
    int package = -1;
    int core = -1;
    int thread = -1;
    std::string sensor;
};

struct Reading {
    const ReadingFamily* family;
    ReadingPlace place;
    // Thousandths of the quantity's unit, or nothing while the reading is absent.
    std::function<std::optional<int64_t>()> read;
};

// Identification of one package, written once per record as labels or text columns.
struct PackageIdentity {
    int package = 0;
    std::string model;
    std::string codeName;
    std::string cpuid;
};

struct LogRecord {
    std::string time;  // ISO 8601, UTC, milliseconds
    std::vector<std::optional<int64_t>> values;  // one per reading, in reading order
};

class LogReadings {
public:
    // measuredClock: the processor clock measured at start-up (thousandths of a MHz, 0 for
    // none), which the information box shows as the package clock when no multiplier gives one.
    explicit LogReadings(const std::vector<std::shared_ptr<CpuPackage>>& packages, int64_t measuredClock = 0);
    ~LogReadings();
    // The readings point into this object (its providers).
    LogReadings(const LogReadings&) = delete;
    LogReadings& operator=(const LogReadings&) = delete;

    const std::vector<Reading>& GetReadings() const { return readings_; }
    const std::vector<PackageIdentity>& GetIdentities() const { return identities_; }
    // The values now (after the refresh's model update), stamped with the wall-clock time.
    LogRecord Take() const;

private:
    void AddPackage(int index, CpuPackage& package);
    void AddPower(int index, CpuPackage& package);
    void AddLines(int index, CpuPackage& package);
    void AddLine(int index, const std::shared_ptr<ITempLoadProvider>& line, int core);
    void AddCore(int index, CpuPackage& package, int core);
    void Add(const ReadingFamily& family, ReadingPlace place, std::function<std::optional<int64_t>()> read);

    std::vector<std::shared_ptr<CpuPackage>> packages_;
    int64_t measuredClock_;
    GenericCoreFrequencyProvider frequency_;
    GenericCoreVidProvider vid_;
    std::vector<std::shared_ptr<IPowerReportProvider>> powers_;
    std::vector<std::shared_ptr<ITempLoadProvider>> lines_;
    std::vector<Reading> readings_;
    std::set<std::string> places_;  // family and place of every reading, each once
    std::vector<PackageIdentity> identities_;
};

// The identification as named texts: ("pkg0_model", ...), ("pkg0_code_name", ...),
// ("pkg0_cpuid", ...).
std::vector<std::pair<std::string, std::string>> IdentityFields(const PackageIdentity& identity);

// A column or key name: "pkg0_core3_temp_c", "pkg0_ccd0_load_pct", "pkg0_core3_cpu7_load_pct",
// "bus_clock_mhz".
std::string ColumnName(const Reading& reading);
