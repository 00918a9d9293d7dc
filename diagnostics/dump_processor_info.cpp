// "Processor information": for every package its place, core and thread counts, identification
// properties and clocks.
#include "app/core_frequency_provider.h"
#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"
#include "model/cpu_hardware_provider.h"
#include "model/cpu_package.h"
#include "model/property.h"
#include "model/property_ids.h"
#include "model/system_bus_provider.h"
#include "platform/kernel_mode.h"
#include "platform/measure_cpu_clock.h"
#include "platform/optimal_hw_timer.h"

namespace ardentis {

namespace {

constexpr uint32_t kApicClockWindowUs = 5000;

// Thousandths of a unit as the float the report prints.
double InUnits(int64_t thousandths) { return static_cast<float>(thousandths) / 1000.0f; }

// The first thread (lowest key) of the package's first core, or null.
Thread* FirstThread(const CpuPackage& package) {
    const auto& cores = package.GetCores();
    if (cores.empty() || cores.front()->children.empty()) return nullptr;
    return cores.front()->children.begin()->second.get();
}

std::string PropertyText(CpuPackage& package, int id) {
    // An empty property pointer gives empty text.
    const std::shared_ptr<Property>& property = package.GetProperty(id);
    return property ? property->ToString() : std::string();
}

// The value of a value property in its unit (not thousandths); false when there is none.
bool PropertyValue(CpuPackage& package, int id, float& value) {
    // The cast is null both when the property is missing and when it is not a value property;
    // either way the result is false and value is left unchanged. A stored 7000 gives 7.0.
    const auto property = std::dynamic_pointer_cast<ValueProperty>(package.GetProperty(id));
    if (!property) return false;
    value = static_cast<float>(InUnits(property->GetValue()));
    return true;
}

void WriteIdentification(DumpBuffer& out, CpuPackage& package) {
    if (package.GetProperty(PropertyId::ProcessorModel)) {
        // Print, Append and Write build one report line in the buffer, adding the code name in
        // parentheses when it exists.
        out.Print("Processor model:\t%s", PropertyText(package, PropertyId::ProcessorModel).c_str());
        if (package.GetProperty(PropertyId::CodeName)) {
            out.Append(" (%s)", PropertyText(package, PropertyId::CodeName).c_str());
        }
        out.Append("\n");
        out.Write();
    }
    Thread* first = FirstThread(package);
    if (first != nullptr && first->provider) {
        // The identification's brand string, whatever name a vendor provider would give.
        out.PrintAndWrite("Processor name string:\t%s\n", first->provider->CpuHardwareProvider::GetName().c_str());
    }
    if (package.GetProperty(PropertyId::Platform)) {
        out.Print("Platform:\t\t%s", PropertyText(package, PropertyId::Platform).c_str());
        out.Append("\n");
        out.Write();
    }
    if (package.GetProperty(PropertyId::Cpuid)) {
        out.PrintAndWrite("Processor signature:\t%s\n", PropertyText(package, PropertyId::Cpuid).c_str());
    }
    if (package.GetProperty(PropertyId::Revision)) {
        out.PrintAndWrite("Processor revision:\t%s\n", PropertyText(package, PropertyId::Revision).c_str());
    }
    float node = 0.0f;
    // The process node is written only when it is a value property.
    if (PropertyValue(package, PropertyId::ProcessNode, node)) {
        out.PrintAndWrite("Process node:\t\t%.2f nm\n", node);
    }
}

void WriteClocks(DumpBuffer& out, CpuPackage& package, int position, ICoreFrequencyProvider& frequencies,
                 IKernelMode* kernel) {
    // The info holds thousandths of MHz: frequency 3600000, bus 100000 and ratio 36000 print as
    // "3600.00MHz (100.00 x 36.00)".
    FrequencyInfo info = frequencies.GetFrequencyInfo(position, -1);
    if (info.frequency <= 0) {
        // No multiplier read so far gives the clock (none, or a bus measurement that failed
        // at start-up): the processor's clock measured now, as the display shows it.
        OptimalHwTimer timer(kernel);
        // When the timer cannot start, the frequency becomes 0 and prints as 0.00MHz. The measured
        // MHz are multiplied by 1000 to match the thousandths used below.
        const float measured = timer.Init() ? MeasureCpuClock(&timer, true) : 0.0f;
        info.frequency = static_cast<int64_t>(measured * 1000.0f);
        // A measured clock has no bus and ratio split; ratio 0 selects the plain form.
        info.ratio = 0;
    }
    if (info.bus != 0 && info.ratio != 0) {
        out.PrintAndWrite("\nProcessor speed:\t%.2fMHz (%.2f x %.2f)\n", InUnits(info.frequency), InUnits(info.bus),
                          InUnits(info.ratio));
    } else {
        out.PrintAndWrite("\nProcessor speed:\t%.2fMHz\n", InUnits(info.frequency));
    }
    // Without a bus provider the base clock prints as 0.00; likewise the APIC clock when there is
    // no kernel interface.
    const float busClock = package.GetBusProvider() ? package.GetBusProvider()->GetBusClock() : 0.0f;
    out.PrintAndWrite("Measured base clock:\t%.2fMHz\n", static_cast<double>(busClock));
    const float apicClock = kernel != nullptr ? kernel->GetBaseClock(kApicClockWindowUs) : 0.0f;
    out.PrintAndWrite("Measured APIC clock:\t%.2fMHz\n", static_cast<double>(apicClock));
    float tdp = 0.0f;
    if (PropertyValue(package, PropertyId::ThermalDesignPower, tdp)) {
        out.PrintAndWrite("Maximum TDP:\t\t%.1f Watts\n", static_cast<double>(tdp));
    }
}

void WritePackage(DumpBuffer& out, CpuPackage& package, int position, ICoreFrequencyProvider& frequencies,
                  IKernelMode* kernel) {
    const Thread* first = FirstThread(package);
    // A package without threads is looked up as cpu 0.
    const int cpu = first != nullptr ? static_cast<int>(first->info.cpu) : 0;
    const CThreadIndex& index = package.GetThreadIndex();
    ThreadLocation location;
    // When the location cannot be found, the whole package is left out, identification and clocks
    // included.
    if (!index.GetThreadLocation(cpu, &location)) return;

    out.PrintAndWrite("Package\t\t\t%d\n", location.package);
    out.PrintAndWrite("Cores:\t\t\t%d (Max %d)\n", index.GetCoresInFirstPackage(),
                      static_cast<int>(index.GetCoresPerPackage()));
    out.PrintAndWrite("Threads:\t\t%d (Max %d)\n", index.GetThreadsPerPackage(),
                      static_cast<int>(index.GetLogicalPerPackage()));
    WriteIdentification(out, package);
    WriteClocks(out, package, position, frequencies, kernel);
}

}  // namespace

void WriteProcessorSection(DumpBuffer& out, PackageList& packages, IKernelMode* kernel) {
    out.PrintAndWrite("\nProcessor information:\n%s\n\n", kDumpDashes);
    // One frequency provider serves all packages. Position counts every package in list order,
    // including those WritePackage leaves out, so each package keeps its own index for
    // GetFrequencyInfo.
    GenericCoreFrequencyProvider frequencies(&packages);
    int position = 0;
    for (const auto& package : packages) {
        WritePackage(out, *package, position++, frequencies, kernel);
    }
}

}  // namespace ardentis
