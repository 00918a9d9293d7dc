// The head of the register dump: title, counts and the reference timers.
#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"
#include "model/cpu_package.h"
#include "model/system.h"
#include "platform/hw_timer.h"

namespace ardentis {

// The static_assert below holds the rule at 51 dashes plus the terminating null, so an edited
// literal stops the build instead of changing every section title's underline.
const char kDumpDashes[] = "---------------------------------------------------";
static_assert(sizeof(kDumpDashes) == 51 + 1);

namespace {

// Counts the threads of the model as the sum of the children entries of every core of every
// package; a core with no children adds nothing, and no packages gives 0.
long CountThreads(const PackageList& packages) {
    long threads = 0;
    for (const auto& package : packages) {
        for (const auto& core : package->GetCores()) {
            threads += static_cast<long>(core->children.size());
        }
    }
    return threads;
}

}  // namespace

// The processor count is the number of packages, the core count comes from System::GetCoreCount
// and the thread count from CountThreads over the same package list.
void WriteDumpHeader(DumpBuffer& out, const std::string& title, System& system) {
    const PackageList& packages = system.GetPackages();
    out.PrintAndWrite("%s\n%s\n\n", title.c_str(), kDumpDashes);
    out.PrintAndWrite("Number of processors: %ld\n", static_cast<long>(packages.size()));
    out.PrintAndWrite("Number of cores: %ld\n", static_cast<long>(system.GetCoreCount()));
    out.PrintAndWrite("Number of threads: %ld\n", CountThreads(packages));
}

// A timer whose Calibrate() returns false gets no line at all, so the section can hold only its
// heading; the lines are collected and then emitted by the single Write at the end.
void WriteTimerSection(DumpBuffer& out, IHwTimer& ctl, IHwTimer& hpet, IHwTimer& pm) {
    out.Print("\nTimer information:\n%s\n\n", kDumpDashes);
    if (ctl.Calibrate()) out.Append("CTL Timer:\t\t%s\n", ctl.GetFrequencyText().c_str());
    if (hpet.Calibrate()) out.Append("HPET Timer:\t\t%s\n", hpet.GetFrequencyText().c_str());
    if (pm.Calibrate()) out.Append("PM Timer:\t\t%s\n", pm.GetFrequencyText().c_str());
    out.Write();
}

}  // namespace ardentis
