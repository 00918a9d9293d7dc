// "Register information": every logical processor's APIC ID and place, then its cached CPUID
// leaves and model-specific registers.
#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"
#include "model/cpu_package.h"

namespace ardentis {

namespace {

void WriteThread(DumpBuffer& out, const Thread& thread) {
    const ThreadLocation& location = thread.info.location;
    out.PrintAndWrite("\n\nAPIC ID:\t\t%lu\n", static_cast<unsigned long>(thread.info.apicId));
    out.PrintAndWrite("Processor topology:\tPackage ID: %d, Core ID: %d, Thread ID: %d\n", location.package,
                      location.core, location.thread);
    // A thread whose registers could not be read at start-up has no cache to list.
    if (!thread.provider) return;
    WriteCpuidTable(out, thread.provider->GetCpuidSnapshot());
    WriteMsrTable(out, thread.provider->GetMsrSnapshot());
}

}  // namespace

void WriteMsrTable(DumpBuffer& out, const std::vector<CpuHardwareProvider::MsrEntry>& snapshot) {
    if (snapshot.empty()) return;
    out.PrintAndWrite("\nMSR address\t\tedx\t\teax\n");
    for (const auto& msr : snapshot) {
        out.Print("0x%08X\t\t0x%08X\t0x%08X", msr.index, static_cast<uint32_t>(msr.value >> 32),
                  static_cast<uint32_t>(msr.value));
        out.Append("\n");
        out.Write();
    }
}

void WriteRegisterSection(DumpBuffer& out, const PackageList& packages) {
    out.PrintAndWrite("\nRegister information:\n%s", kDumpDashes);
    for (const auto& package : packages) {
        for (const auto& core : package->GetCores()) {
            for (const auto& [key, thread] : core->children) {
                (void)key;
                if (thread) WriteThread(out, *thread);
            }
        }
    }
}

}  // namespace ardentis
