// The kernel services pelmix-core calls, answered by the simulated machine. Each refuses
// what the kernel would refuse (unmapped physical memory, absent ports and MSRs) with a
// nonzero result and never crashes the caller.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" {
#include "driver/pelmix_glue.h"
}
#include "sim/sim_state.h"

namespace {

using sim::Fault;
using sim::State;

// Results as a Linux glue would give them.
constexpr int kErrIo = -5;        // -EIO: MSR or port access refused
constexpr int kErrFault = -14;    // -EFAULT: bad copy or memory range
constexpr int kAcpiNotFound = 5;  // AE_NOT_FOUND
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr size_t kLogLinesKept = 100000;
constexpr uint64_t kAcpiHeaderLengthEnd = 8;  // signature and length

// Moves the shared state's mutex lock into the caller's guard, so the lock stays held until that
// guard goes out of scope; each service below takes it before touching the state or the machine.
State& Locked(std::unique_lock<std::mutex>& guard) {
    State& s = sim::GetState();
    guard = std::unique_lock<std::mutex>(s.lock);
    return s;
}

// Every read fault whose range overlaps [address, address + count) has its plan advanced, even
// after an earlier one has already failed. Example: a fault at 0x1000 of length 0x10 overlaps a
// 4-byte read at 0xFFE, since 0xFFE < 0x1010 and 0x1000 < 0x1002.
bool ReadFaulted(State& s, uint64_t address, uint32_t count) {
    bool failed = false;
    for (sim::AddressFault& f : s.readFaults) {
        bool overlaps = address < f.address + f.length && f.address < address + count;
        if (overlaps && f.plan.Next()) failed = true;
    }
    return failed;
}

// The mapping holding a host address, and the physical address it stands for.
bool MappedPhysical(State& s, const volatile void* address, uint64_t& physical) {
    uintptr_t host = reinterpret_cast<uintptr_t>(address);
    // upper_bound gives the first mapping that starts above host; stepping back one gives the last
    // mapping that starts at or below it.
    auto it = s.mappings.upper_bound(host);
    if (it == s.mappings.begin()) return false;
    --it;
    // The whole 4-byte access must fit inside the mapping: with size 16, offset 12 is accepted (12
    // + 4 = 16) and offset 13 is refused.
    if (host - it->first + 4 > it->second.size) return false;
    physical = it->second.physical + (host - it->first);
    return true;
}

}  // namespace

extern "C" {

int pelmix_copy_from_user(void* to, const void* from_user, u32 count) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    // An injected fault, or a null pointer with a nonzero count, gives -EFAULT; a zero count
    // succeeds with null pointers and copies nothing.
    if (sim::Faulted(s, Fault::CopyFromUser) || (count && (!to || !from_user))) return kErrFault;
    if (count) std::memcpy(to, from_user, count);
    return 0;
}

int pelmix_copy_to_user(void* to_user, const void* from, u32 count) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    if (sim::Faulted(s, Fault::CopyToUser) || (count && (!to_user || !from))) return kErrFault;
    if (count) std::memcpy(to_user, from, count);
    return 0;
}

// A zero-byte request allocates one byte, so the caller still gets a non-null pointer; allocations
// counts live blocks and is balanced by pelmix_kfree.
void* pelmix_kmalloc(u32 count) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    if (sim::Faulted(s, Fault::Kmalloc)) return nullptr;
    void* p = std::malloc(count ? count : 1);
    if (p) s.allocations++;
    return p;
}

void pelmix_kfree(void* p) {
    // A null pointer returns before the lock is taken, so the allocation count is left alone.
    if (!p) return;
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    s.allocations--;
    std::free(p);
}

void* pelmix_memcpy(void* to, const void* from, u32 count) {
    if (count) std::memcpy(to, from, count);
    return to;
}

void pelmix_memset(void* to, int value, u32 count) {
    if (count) std::memset(to, value, count);
}

int pelmix_printf(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Formatting happens before the lock is taken. The output is cut to 1023 characters, but the
    // returned length is the full untruncated length that vsnprintf reports.
    int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    // A long-running program logs every second; keep the newest lines only.
    if (s.log.size() >= kLogLinesKept) s.log.erase(s.log.begin(), s.log.begin() + kLogLinesKept / 2);
    // Trimming removes the oldest 50000 of 100000 lines at once, so it runs once per 50000 new
    // lines rather than on every line.
    s.log.emplace_back(line);
    return length;
}

void pelmix_usleep(u32 min_us, u32 max_us) {
    (void)max_us;
    {
        std::unique_lock<std::mutex> guard;
        State& s = Locked(guard);
        // With a manual clock only min_us counts, converted to nanoseconds (500 us advances 500000
        // ns), and no real time passes.
        if (s.clock.IsManual()) {
            s.clock.Advance(uint64_t(min_us) * 1000);
            return;
        }
    }
    // The inner scope has already released the lock, so other threads are not blocked for the
    // length of the real sleep.
    std::this_thread::sleep_for(std::chrono::microseconds(min_us));
}

void* pelmix_ioremap_cache(u64 physical, u32 count) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    // Injected faults, zero lengths and ranges the machine does not map all give null.
    if (sim::Faulted(s, Fault::IoRemap) || count == 0 || !m.IsMapped(physical, count)) return nullptr;
    // Plain RAM with no registers in the range is handed out directly. Repeated maps of the same
    // address share one entry, which keeps the largest size and gains a reference.
    if (uint8_t* ram = m.RamAt(physical, count); ram && !m.HasRegistersIn(physical, count)) {
        auto [entry, added] = s.mappings.try_emplace(reinterpret_cast<uintptr_t>(ram), sim::Mapping{physical, count, nullptr, 1});
        if (!added) {
            entry->second.size = std::max(entry->second.size, count);
            entry->second.references++;
        }
        return ram;
    }
    // A range with registers, or with no RAM behind it, gets a private buffer seeded from any RAM
    // there. Accesses through mmio_read32 and mmio_write32 find it through the mappings and reach
    // the machine.
    sim::Mapping mapping{physical, count, std::make_unique<uint8_t[]>(count)};
    if (const uint8_t* ram = m.RamAt(physical, count)) std::memcpy(mapping.copy.get(), ram, count);
    void* host = mapping.copy.get();
    s.mappings[reinterpret_cast<uintptr_t>(host)] = std::move(mapping);
    return host;
}

// Unknown pointers are ignored. Each call takes away one reference, and the entry, together with
// any private buffer it owns, is erased once the count reaches zero.
void pelmix_iounmap(void* mapping) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    auto it = s.mappings.find(reinterpret_cast<uintptr_t>(mapping));
    if (it == s.mappings.end()) return;
    if (--it->second.references == 0) s.mappings.erase(it);
}

u32 pelmix_mmio_read32(const volatile void* address) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    uint64_t physical;
    uint32_t value = kAllOnes;
    // An address outside every mapping, or a read the machine refuses, reads as 0xFFFFFFFF.
    if (!MappedPhysical(s, address, physical)) return kAllOnes;
    if (!m.ReadPhysical(sim::CpuOf(m), s.clock.Access(), physical, reinterpret_cast<uint8_t*>(&value), 4))
        return kAllOnes;
    return value;
}

void pelmix_mmio_write32(volatile void* address, u32 value) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    uint64_t physical;
    // A write to an address outside every mapping is dropped; the machine's own result is not
    // reported either, because the function returns nothing.
    if (!MappedPhysical(s, address, physical)) return;
    m.WritePhysical(sim::CpuOf(m), s.clock.Access(), physical, reinterpret_cast<const uint8_t*>(&value), 4);
}

int pelmix_acpi_get_table(const char* signature, u32 instance, const void** table) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    // Only instance 0 exists, and the lookup uses at most the first four characters of the
    // signature.
    if (!signature || !table || instance != 0) return kAcpiNotFound;
    auto it = m.acpiTables.find(std::string(signature, strnlen(signature, 4)));
    if (it == m.acpiTables.end()) return kAcpiNotFound;
    // The kernel maps a table as long as its header says; a header claiming more than the
    // memory behind it cannot be mapped.
    const uint8_t* header = m.RamAt(it->second.first, kAcpiHeaderLengthEnd);
    uint32_t claimed = 0;
    if (header) std::memcpy(&claimed, header + 4, 4);
    // The table is found only if RAM covers the larger of the recorded length and the length the
    // header claims. Example: recorded 36, claimed 4096, and only 100 bytes of RAM give
    // AE_NOT_FOUND.
    if (!header || !m.RamAt(it->second.first, std::max(claimed, it->second.second))) return kAcpiNotFound;
    *table = header;
    return 0;
}

u32 pelmix_pci_device_exists(u8 bus, u8 devfn) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    // The key is bus << 8 | devfn. For example, bus 0, device 0x18, function 3 gives devfn 0xC3
    // and key 0x00C3.
    return m.pci.count((uint32_t(bus) << 8) | devfn) ? 1 : 0;
}

void pelmix_cpuid(u32 leaf, u32 subleaf, u32 regs[4]) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    // CPUID has no failure path; the registers come back in the order eax, ebx, ecx, edx.
    sim::CpuidRegs r = m.Cpuid(sim::CpuOf(m), leaf, subleaf);
    regs[0] = r.eax;
    regs[1] = r.ebx;
    regs[2] = r.ecx;
    regs[3] = r.edx;
}

int ReadMsr(u32 msr, u64* value) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    uint64_t v = 0;
    // *value is written only on success; a null pointer, an injected fault or an MSR the machine
    // refuses gives -EIO.
    if (!value || sim::Faulted(s, Fault::ReadMsr) || !m.ReadMsr(sim::CpuOf(m), s.clock.Access(), msr, v))
        return kErrIo;
    *value = v;
    return 0;
}

int WriteMsr(u32 msr, u64 value) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    if (sim::Faulted(s, Fault::WriteMsr) || !m.WriteMsr(sim::CpuOf(m), s.clock.Access(), msr, value)) return kErrIo;
    return 0;
}

int ReadMemorySpace(u64 physical, void* to, u32 count) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    // The counter grows on every call, including calls that are refused below.
    s.memoryReads++;
    // Reads are the only memory accesses that can hit an address-range fault; writes see only the
    // general fault.
    if (!to || sim::Faulted(s, Fault::ReadMemory) || ReadFaulted(s, physical, count)) return kErrFault;
    if (!m.ReadPhysical(sim::CpuOf(m), s.clock.Access(), physical, static_cast<uint8_t*>(to), count))
        return kErrFault;
    return 0;
}

int WriteMemorySpace(u64 physical, const void* from, u32 count) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    if (!from || sim::Faulted(s, Fault::WriteMemory)) return kErrFault;
    if (!m.WritePhysical(sim::CpuOf(m), s.clock.Access(), physical, static_cast<const uint8_t*>(from), count))
        return kErrFault;
    return 0;
}

int ReadPhysicalPort32(u32 port, u32* value) {
    std::unique_lock<std::mutex> guard;
    State& s = Locked(guard);
    sim::Machine& m = sim::CurrentMachine(s);
    uint32_t v = 0;
    // The port read names no processor, unlike the MSR and memory accesses.
    if (!value || sim::Faulted(s, Fault::ReadPort) || !m.ReadPort32(s.clock.Access(), port, v)) return kErrIo;
    *value = v;
    return 0;
}

}  // extern "C"
