/*
 * Answers a simulated machine's CPUID, MSR, port, physical-memory, PCI configuration and SMN
 * accesses from per-processor tables, a shared CPUID template, RAM regions, HPET and local APIC
 * models, and live registers. A physical access lying wholly in one RAM region with no MMIO cell
 * inside is copied directly; any other is split into aligned dwords, each resolved in the order
 * MMIO cell, HPET, APIC page, ECAM window, RAM. ECAM offsets reach PCI functions, whose SMN index
 * and data register pairs forward into per-node SMN spaces. Live registers are called with a
 * LiveContext holding the machine, processor, simulated time and their address.
 */
#include "sim/machine.h"

#include <cstring>
#include <new>

namespace sim {

namespace {

constexpr uint32_t kCpuidFeatures = 0x1;
constexpr uint32_t kCpuidTopology = 0xB;
constexpr uint32_t kCpuidTopologyV2 = 0x1F;
constexpr uint32_t kLeaf1ApicIdShift = 24;
constexpr uint32_t kCpuidAmdSizes = 0x80000008;
constexpr uint32_t kSizesApicIdSizeShift = 12, kSizesApicIdSizeMask = 0xF;
constexpr uint32_t kCpuidAmdTopology = 0x8000001E;  // eax extended APIC ID, ebx core, ecx node
constexpr uint32_t kTopologyThreadsShift = 8;
constexpr uint32_t kTopologyNodesShift = 8, kTopologyNodesMask = 0x7;
constexpr uint32_t kCpuidAmdExtendedTopology = 0x80000026;  // edx x2APIC ID

constexpr uint32_t kMsrApicBase = 0x1B;
constexpr uint64_t kApicBaseX2Apic = 1ull << 10;
constexpr uint64_t kApicBaseEnable = 1ull << 11;
constexpr uint32_t kX2ApicMsrFirst = 0x800, kX2ApicMsrLast = 0x8FF;

// Local APIC registers: x2APIC MSR = 0x800 + xAPIC offset / 16.
constexpr uint32_t kApicPageSize = 0x1000;
constexpr uint32_t kApicId = 0x20;
constexpr uint32_t kApicVersion = 0x30;
constexpr uint32_t kApicSpurious = 0xF0;
constexpr uint32_t kApicLvtTimer = 0x320;
constexpr uint32_t kApicInitialCount = 0x380;
constexpr uint32_t kApicCurrentCount = 0x390;
constexpr uint32_t kApicDivideConfig = 0x3E0;
constexpr uint32_t kApicVersionValue = 0x00050014;  // version 0x14, 6 LVT entries
constexpr uint32_t kApicSpuriousValue = 0x1FF;

constexpr uint32_t kHpetBlockSize = 1024;
constexpr uint32_t kHpetCapabilities = 0x000, kHpetPeriod = 0x004;
constexpr uint32_t kHpetConfiguration = 0x010, kHpetConfigurationHigh = 0x014;
constexpr uint32_t kHpetCounter = 0x0F0, kHpetCounterHigh = 0x0F4;
// Vendor 8086, legacy replacement capable, 64-bit counter, 3 comparators, revision 1.
constexpr uint32_t kHpetCapabilitiesValue = 0x8086A201;

constexpr uint32_t kEcamBusShift = 20;
constexpr uint32_t kEcamFunctionShift = 12;
constexpr uint32_t kConfigOffsetMask = 0xFFC;
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

}  // namespace

// Looks in the processor's own table before the shared template and, within each, at the exact
// subleaf before the kAnySubleaf entry, so a processor's any-subleaf line wins over a template
// line for the exact subleaf. The first hit is returned after the APIC ID patches below; a leaf
// found nowhere returns {}.
CpuidRegs Machine::Cpuid(int cpu, uint32_t leaf, uint32_t subleaf) const {
    const Cpu& c = cpus.at(cpu);
    for (const CpuidTable* table : {&c.cpuid, &cpuidTemplate}) {
        for (uint32_t sub : {subleaf, kAnySubleaf}) {
            auto it = table->find({leaf, sub});
            if (it == table->end()) continue;
            CpuidRegs regs = it->second;
            // The x2APIC ID of AMD's extended topology leaf is always the processor's own,
            // also where a processor's own line gives its core type.
            if (leaf == kCpuidAmdExtendedTopology) regs.edx = c.apicId;
            // Only template entries are patched here; a processor's own entry comes back as
            // written, apart from the leaf 0x80000026 EDX set just above.
            if (table == &cpuidTemplate) {
                // The template is shared; each processor answers with its own APIC ID.
                if (leaf == kCpuidFeatures)
                    regs.ebx = (regs.ebx & 0x00FFFFFFu) | ((c.apicId & 0xFFu) << kLeaf1ApicIdShift);
                // Leaves 0xB and 0x1F carry the full x2APIC ID in EDX, while leaf 1 keeps only its
                // low eight bits in EBX bits 31:24.
                if (leaf == kCpuidTopology || leaf == kCpuidTopologyV2) regs.edx = c.apicId;
                if (leaf == kCpuidAmdTopology) regs = AmdTopology(regs, c.apicId);
            }
            return regs;
        }
    }
    return {};
}

// Leaf 0x8000001E of one processor from the template: its APIC ID, its core number (the APIC
// ID without the thread bit) and its node number (the APIC ID above the bits of one node,
// from the package's APIC ID size of leaf 0x80000008 and the template's nodes per package).
CpuidRegs Machine::AmdTopology(CpuidRegs regs, uint32_t apicId) const {
    // A nonzero threads-per-core field (EBX bits 15:8) drops one thread bit from the core number
    // below; ECX bits 10:8 hold nodes per package minus one.
    const bool smt = ((regs.ebx >> kTopologyThreadsShift) & 0xFF) != 0;
    const uint32_t nodes = ((regs.ecx >> kTopologyNodesShift) & kTopologyNodesMask) + 1;
    auto sizes = cpuidTemplate.find({kCpuidAmdSizes, kAnySubleaf});
    // Without leaf 0x80000008 in the template packageBits is 0 and every processor reports node 0.
    uint32_t packageBits = sizes == cpuidTemplate.end() ? 0 : (sizes->second.ecx >> kSizesApicIdSizeShift) & kSizesApicIdSizeMask;
    // nodeBits becomes the smallest count with 1 << nodeBits >= nodes: one node gives 0, two give
    // 1, three or four give 2.
    uint32_t nodeBits = 0;
    while ((1u << nodeBits) < nodes) nodeBits++;
    // Example: two nodes and an APIC ID size of 5 give nodeShift 4; APIC ID 0x13 with SMT then
    // reports core 0x09 and node 1. Each field is cut to its low byte.
    uint32_t nodeShift = packageBits > nodeBits ? packageBits - nodeBits : 0;
    regs.eax = apicId;
    regs.ebx = (regs.ebx & ~0xFFu) | ((apicId >> (smt ? 1 : 0)) & 0xFF);
    regs.ecx = (regs.ecx & ~0xFFu) | (packageBits ? (apicId >> nodeShift) & 0xFF : 0);
    return regs;
}

// The region's bytes start zeroed and are owned by the region through RamRegion::Free; a failed
// allocation throws std::bad_alloc before anything is added.
RamRegion& Machine::AddRam(uint64_t base, uint64_t size) {
    auto* bytes = static_cast<uint8_t*>(std::calloc(size, 1));
    if (bytes == nullptr) throw std::bad_alloc();
    ram.push_back(RamRegion{base, size, std::unique_ptr<uint8_t[], RamRegion::Free>(bytes)});
    return ram.back();
}

uint8_t* Machine::RamAt(uint64_t address, uint64_t length) {
    // Reuses the const lookup so the range test lives in one place; casting away const is sound
    // because the bytes belong to this non-const machine.
    return const_cast<uint8_t*>(static_cast<const Machine*>(this)->RamAt(address, length));
}

const uint8_t* Machine::RamAt(uint64_t address, uint64_t length) const {
    for (const RamRegion& region : ram) {
        // The first region holding the whole range wins, and the test uses subtractions so no
        // address + length sum can overflow. Example: base 0x1000, size 0x100: 0x10FC with length
        // 4 fits, 0x10FD does not, and a range spanning two adjacent regions gets nullptr.
        if (address >= region.base && address - region.base <= region.size &&
            length <= region.size - (address - region.base))
            return region.bytes.get() + (address - region.base);
    }
    return nullptr;
}

bool Machine::X2ApicMode(int cpu) const {
    const auto& msrs = cpus.at(cpu).msrs;
    auto it = msrs.find(kMsrApicBase);
    if (it == msrs.end()) return false;
    // x2APIC mode needs both the enable bit 11 and the x2APIC bit 10; a processor without MSR 0x1B
    // is never in it.
    return (it->second.value & (kApicBaseX2Apic | kApicBaseEnable)) == (kApicBaseX2Apic | kApicBaseEnable);
}

double Machine::AverageLoad() const {
    // The mean of the processors' load percents, 0 for a machine without processors.
    if (cpus.empty()) return 0;
    double sum = 0;
    for (const Cpu& c : cpus) sum += c.load.Load();
    return sum / cpus.size();
}

// A dword address matches a cell starting there (shift 0) or the high half of an 8-byte cell
// starting four bytes below (shift 32); callers recover the cell's start as address - shift / 8.
// Other addresses inside a cell match nothing.
const MmioCell* Machine::CellAt(uint64_t address, unsigned& shift) const {
    auto it = mmio.find(address);
    if (it != mmio.end()) {
        shift = 0;
        return &it->second;
    }
    it = mmio.find(address - 4);
    if (it != mmio.end() && it->second.width == 8) {
        shift = 32;
        return &it->second;
    }
    return nullptr;
}

bool Machine::AnyCellIn(uint64_t address, uint64_t count) const {
    if (mmio.empty()) return false;
    // The scan starts 8 bytes below the range so a cell beginning before it but reaching into it
    // is still seen.
    auto it = mmio.lower_bound(address >= 8 ? address - 8 : 0);
    for (; it != mmio.end() && it->first < address + count; ++it)
        if (it->first + it->second.width > address) return true;
    return false;
}

const EcamWindow* Machine::EcamWindowAt(uint64_t address) const {
    for (const EcamWindow& w : ecam) {
        // The window's base is where bus 0 would lie, one MiB per bus, so only buses startBus to
        // endBus answer; base 0xE0000000 with buses 0 to 0xFF covers 0xE0000000 up to 0xF0000000.
        uint64_t first = w.base + (static_cast<uint64_t>(w.startBus) << kEcamBusShift);
        uint64_t end = w.base + (static_cast<uint64_t>(w.endBus + 1) << kEcamBusShift);
        if (address >= first && address < end) return &w;
    }
    return nullptr;
}

bool Machine::IsDevice(uint64_t address) const {
    // Tests one dword against the responders in the order ReadDeviceDword tries them; the RAM case
    // needs all four bytes inside one region.
    unsigned shift;
    return CellAt(address, shift) || (hpet && address >= hpet->base && address - hpet->base < kHpetBlockSize) ||
           (apic.present && address >= apic.base && address - apic.base < kApicPageSize) ||
           EcamWindowAt(address) || RamAt(address, 4);
}

bool Machine::IsMapped(uint64_t address, uint64_t count) const {
    // Plain RAM with no cell inside is mapped as a whole; otherwise every aligned dword the range
    // touches needs a responder, and a zero count on that path counts as unmapped.
    if (RamAt(address, count) && !AnyCellIn(address, count)) return true;
    for (uint64_t a = address & ~3ull; a < address + count; a += 4)
        if (!IsDevice(a)) return false;
    return count != 0;
}

uint32_t Machine::ReadSmn(int cpu, uint64_t nowNs, uint32_t node, uint32_t address) {
    // A node without an SMN space, or an address with neither a live nor a stored register, reads
    // 0 and nothing is created.
    auto space = smn.find(node);
    if (space == smn.end()) return 0;
    auto live = space->second.live.find(address);
    if (live != space->second.live.end()) {
        LiveContext ctx{*this, cpu, nowNs, address};
        return static_cast<uint32_t>(live->second->Value(ctx));
    }
    auto value = space->second.registers.find(address);
    return value == space->second.registers.end() ? 0 : value->second;
}

void Machine::WriteSmn(int cpu, uint64_t nowNs, uint32_t node, uint32_t address, uint32_t value) {
    // Unlike ReadSmn, this creates the node's space on first write; a plain address just stores
    // the value, and a live register's Write result is dropped.
    SmnSpace& space = smn[node];
    auto live = space.live.find(address);
    if (live != space.live.end()) {
        LiveContext ctx{*this, cpu, nowNs, address};
        live->second->Write(ctx, value);
        return;
    }
    space.registers[address] = value;
}

uint32_t Machine::ReadConfig(int cpu, uint64_t nowNs, uint32_t key, uint32_t offset) {
    // An absent function reads all ones. Live registers come first, then SMN data registers, which
    // read the node and address last written to their index register, then the stored config
    // bytes.
    auto it = pci.find(key);
    if (it == pci.end()) return kAllOnes;
    PciFunction& f = it->second;
    if (auto live = f.live.find(offset); live != f.live.end()) {
        LiveContext ctx{*this, cpu, nowNs, offset};
        return static_cast<uint32_t>(live->second->Value(ctx));
    }
    for (const SmnPair& pair : f.smnPairs)
        if (offset == pair.dataRegister) return ReadSmn(cpu, nowNs, pair.node, pair.address);
    if (offset + 4 > f.config.size()) return kAllOnes;  // no extended configuration space
    uint32_t value;
    std::memcpy(&value, f.config.data() + offset, 4);
    return value;
}

void Machine::WriteConfig(int cpu, uint64_t nowNs, uint32_t key, uint32_t offset, uint32_t value) {
    auto it = pci.find(key);
    if (it == pci.end()) return;
    PciFunction& f = it->second;
    if (auto live = f.live.find(offset); live != f.live.end()) {
        LiveContext ctx{*this, cpu, nowNs, offset};
        live->second->Write(ctx, value);
        return;
    }
    for (SmnPair& pair : f.smnPairs) {
        if (offset == pair.indexRegister) {
            // The index write only selects the SMN address for later data-register accesses;
            // nothing is forwarded yet.
            pair.address = value;
            return;
        }
        if (offset == pair.dataRegister) {
            uint32_t node = pair.node, address = pair.address;  // the write may reach a device
            WriteSmn(cpu, nowNs, node, address, value);
            return;
        }
    }
    // Every byte inside config is writable, header included; writes past its end are dropped.
    if (offset + 4 <= f.config.size()) std::memcpy(f.config.data() + offset, &value, 4);
}

std::optional<uint32_t> Machine::ReadDeviceDword(int cpu, uint64_t nowNs, uint64_t address) {
    unsigned shift;
    // Because cells are tried first, a cell over RAM shadows it. A live cell is evaluated whole
    // with the context address at the cell's start and then shifted, so the high dword of an
    // 8-byte cell gives bits 63:32.
    if (const MmioCell* cell = CellAt(address, shift)) {
        LiveContext ctx{*this, cpu, nowNs, address - shift / 8};
        return static_cast<uint32_t>((cell->live ? cell->live->Value(ctx) : cell->value) >> shift);
    }
    if (hpet && address >= hpet->base && address - hpet->base < kHpetBlockSize) {
        LiveContext ctx{*this, cpu, nowNs};
        // Only the listed HPET offsets answer; any other offset in the 1 KiB block reads 0, and
        // each counter half calls the counter's Value on its own.
        switch (static_cast<uint32_t>(address - hpet->base)) {
        case kHpetCapabilities: return kHpetCapabilitiesValue;
        case kHpetPeriod: return hpet->periodFs;
        case kHpetConfiguration: return static_cast<uint32_t>(hpet->configuration);
        case kHpetConfigurationHigh: return static_cast<uint32_t>(hpet->configuration >> 32);
        case kHpetCounter: return static_cast<uint32_t>(hpet->counter->Value(ctx));
        case kHpetCounterHigh: return static_cast<uint32_t>(hpet->counter->Value(ctx) >> 32);
        default: return 0;
        }
    }
    if (apic.present && address >= apic.base && address - apic.base < kApicPageSize) {
        if (X2ApicMode(cpu)) return kAllOnes;  // the page does not answer in x2APIC mode
        const Cpu& c = cpus.at(cpu);
        switch (static_cast<uint32_t>(address - apic.base)) {
        // The xAPIC ID register holds the APIC ID in bits 31:24.
        case kApicId: return c.apicId << 24;
        case kApicVersion: return kApicVersionValue;
        case kApicSpurious: return kApicSpuriousValue;
        case kApicLvtTimer: return c.apicTimer.Lvt();
        case kApicInitialCount: return c.apicTimer.InitialCount();
        case kApicCurrentCount: return c.apicTimer.CurrentCount(nowNs);
        case kApicDivideConfig: return c.apicTimer.DivideConfig();
        default: return 0;
        }
    }
    if (const EcamWindow* w = EcamWindowAt(address)) {
        // relative counts from bus 0, so bits 27:12 form the bus, device and function key and bits
        // 11:2 the dword offset: relative 0x00108104 gives key 0x108 (bus 1, device 1, function 0)
        // and offset 0x104.
        uint64_t relative = address - w->base;
        return ReadConfig(cpu, nowNs, static_cast<uint32_t>(relative >> kEcamFunctionShift),
                          static_cast<uint32_t>(relative & kConfigOffsetMask));
    }
    if (const uint8_t* bytes = RamAt(address, 4)) {
        uint32_t value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
    return std::nullopt;
}

bool Machine::WriteDeviceDword(int cpu, uint64_t nowNs, uint64_t address, uint32_t value) {
    unsigned shift;
    // Writes reach the same responders in the same order as ReadDeviceDword. For a cell the dword
    // is merged into the 64-bit value at its shift: writing 0xAAAAAAAA to the high half of
    // 0x1111222233334444 gives 0xAAAAAAAA33334444.
    if (CellAt(address, shift)) {
        MmioCell& cell = mmio[address - shift / 8];
        LiveContext ctx{*this, cpu, nowNs, address - shift / 8};
        uint64_t old = cell.live ? cell.live->Value(ctx) : cell.value;
        uint64_t merged = (old & ~(0xFFFFFFFFull << shift)) | (uint64_t(value) << shift);
        // A live cell decides the result through its Write; a plain cell that is not writable
        // keeps its value, yet the write still reports success.
        if (cell.live) return cell.live->Write(ctx, merged);
        if (cell.writable) cell.value = merged;
        return true;
    }
    if (hpet && address >= hpet->base && address - hpet->base < kHpetBlockSize) {
        // Only the low configuration dword and the two counter halves take writes; a counter half
        // is combined with the counter's current other half and set through Override. Every offset
        // reports success.
        LiveContext ctx{*this, cpu, nowNs};
        uint32_t offset = static_cast<uint32_t>(address - hpet->base);
        if (offset == kHpetConfiguration) hpet->configuration = (hpet->configuration & ~0xFFFFFFFFull) | value;
        if (offset == kHpetCounter)
            hpet->counter->Override(ctx, (hpet->counter->Value(ctx) & ~0xFFFFFFFFull) | value);
        if (offset == kHpetCounterHigh)
            hpet->counter->Override(ctx, (hpet->counter->Value(ctx) & 0xFFFFFFFFull) | (uint64_t(value) << 32));
        return true;
    }
    if (apic.present && address >= apic.base && address - apic.base < kApicPageSize) {
        if (X2ApicMode(cpu)) return true;  // ignored in x2APIC mode
        // Only the timer's LVT, initial count and divide configuration take writes; other APIC
        // offsets are ignored.
        ApicTimer& timer = cpus.at(cpu).apicTimer;
        switch (static_cast<uint32_t>(address - apic.base)) {
        case kApicLvtTimer: timer.WriteLvt(value); break;
        case kApicInitialCount: timer.WriteInitialCount(nowNs, value); break;
        case kApicDivideConfig: timer.WriteDivideConfig(nowNs, value); break;
        default: break;
        }
        return true;
    }
    if (const EcamWindow* w = EcamWindowAt(address)) {
        uint64_t relative = address - w->base;
        WriteConfig(cpu, nowNs, static_cast<uint32_t>(relative >> kEcamFunctionShift),
                    static_cast<uint32_t>(relative & kConfigOffsetMask), value);
        return true;
    }
    // Plain RAM comes last; false only when nothing at all answers the address.
    if (uint8_t* bytes = RamAt(address, 4)) {
        std::memcpy(bytes, &value, 4);
        return true;
    }
    return false;
}

bool Machine::ReadPhysical(int cpu, uint64_t nowNs, uint64_t address, uint8_t* to, uint32_t count) {
    // A range wholly in one RAM region with no cell inside is copied in one piece.
    const uint8_t* bytes = RamAt(address, count);
    if (bytes && !AnyCellIn(address, count)) {
        std::memcpy(to, bytes, count);
        return true;
    }
    if (!IsMapped(address, count)) return false;
    // Otherwise each touched aligned dword is read and only its bytes inside the range are kept,
    // little-endian: address 0x1002 with count 4 takes bytes 2 and 3 of the dword at 0x1000 and
    // bytes 0 and 1 of the dword at 0x1004. IsMapped has ensured each dereferenced read has a
    // value.
    for (uint64_t a = address & ~3ull; a < address + count; a += 4) {
        uint32_t dword = *ReadDeviceDword(cpu, nowNs, a);
        for (uint64_t i = 0; i < 4; i++)
            if (a + i >= address && a + i < address + count) to[a + i - address] = uint8_t(dword >> (8 * i));
    }
    return true;
}

bool Machine::WritePhysical(int cpu, uint64_t nowNs, uint64_t address, const uint8_t* from, uint32_t count) {
    uint8_t* bytes = RamAt(address, count);
    if (bytes && !AnyCellIn(address, count)) {
        std::memcpy(bytes, from, count);
        return true;
    }
    if (!IsMapped(address, count)) return false;
    // Every touched dword, fully covered or not, is read through ReadDeviceDword before the merged
    // value is written back, so device registers in the range see a read as well as a write.
    for (uint64_t a = address & ~3ull; a < address + count; a += 4) {
        // Partial dwords merge with what the register holds.
        uint32_t dword = *ReadDeviceDword(cpu, nowNs, a);
        for (uint64_t i = 0; i < 4; i++) {
            if (a + i >= address && a + i < address + count) {
                dword &= ~(0xFFu << (8 * i));
                dword |= uint32_t(from[a + i - address]) << (8 * i);
            }
        }
        WriteDeviceDword(cpu, nowNs, a, dword);
    }
    return true;
}

bool Machine::ReadX2ApicMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t& value) {
    const Cpu& c = cpus.at(cpu);
    // The x2APIC MSR index maps to the xAPIC offset: 0x802 gives 0x20, the ID, here the full APIC
    // ID rather than bits 31:24; 0x839 gives 0x390, the current count. Unknown registers read 0
    // and still succeed.
    switch ((msr - kX2ApicMsrFirst) << 4) {
    case kApicId: value = c.apicId; return true;
    case kApicVersion: value = kApicVersionValue; return true;
    case kApicSpurious: value = kApicSpuriousValue; return true;
    case kApicLvtTimer: value = c.apicTimer.Lvt(); return true;
    case kApicInitialCount: value = c.apicTimer.InitialCount(); return true;
    case kApicCurrentCount: value = c.apicTimer.CurrentCount(nowNs); return true;
    case kApicDivideConfig: value = c.apicTimer.DivideConfig(); return true;
    default: value = 0; return true;
    }
}

bool Machine::WriteX2ApicMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t value) {
    ApicTimer& timer = cpus.at(cpu).apicTimer;
    // Only the timer registers take writes; the current count fails as read-only, and every other
    // register ignores the write but succeeds.
    switch ((msr - kX2ApicMsrFirst) << 4) {
    case kApicLvtTimer: timer.WriteLvt(static_cast<uint32_t>(value)); return true;
    case kApicInitialCount: timer.WriteInitialCount(nowNs, static_cast<uint32_t>(value)); return true;
    case kApicDivideConfig: timer.WriteDivideConfig(nowNs, static_cast<uint32_t>(value)); return true;
    case kApicCurrentCount: return false;  // read-only
    default: return true;
    }
}

bool Machine::ReadMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t& value) {
    // With an APIC present the x2APIC range answers only in x2APIC mode and fails otherwise,
    // whatever the processor's MSR table holds there.
    if (msr >= kX2ApicMsrFirst && msr <= kX2ApicMsrLast && apic.present)
        return X2ApicMode(cpu) && ReadX2ApicMsr(cpu, nowNs, msr, value);
    auto& msrs = cpus.at(cpu).msrs;
    auto it = msrs.find(msr);
    // An MSR missing from the processor's table fails; a live one is evaluated with the MSR number
    // as its address.
    if (it == msrs.end()) return false;
    if (it->second.live) {
        LiveContext ctx{*this, cpu, nowNs, msr};
        value = it->second.live->Value(ctx);
    } else {
        value = it->second.value;
    }
    return true;
}

bool Machine::WriteMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t value) {
    if (msr >= kX2ApicMsrFirst && msr <= kX2ApicMsrLast && apic.present)
        return X2ApicMode(cpu) && WriteX2ApicMsr(cpu, nowNs, msr, value);
    auto& msrs = cpus.at(cpu).msrs;
    auto it = msrs.find(msr);
    // A missing MSR or a plain one not marked writable fails; a live one decides through its Write
    // result.
    if (it == msrs.end()) return false;
    if (it->second.live) {
        LiveContext ctx{*this, cpu, nowNs, msr};
        return it->second.live->Write(ctx, value);
    }
    if (!it->second.writable) return false;
    it->second.value = value;
    return true;
}

bool Machine::ReadPort32(uint64_t nowNs, uint32_t port, uint32_t& value) {
    // The PM timer answers with its counter's low 32 bits, evaluated with processor 0 in the
    // context; other ports come from the fixed table, and an unknown port fails.
    if (pmTimer && pmTimer->port == port) {
        LiveContext ctx{*this, 0, nowNs};
        value = static_cast<uint32_t>(pmTimer->counter->Value(ctx));
        return true;
    }
    auto it = ports.find(port);
    if (it == ports.end()) return false;
    value = it->second;
    return true;
}

}  // namespace sim
