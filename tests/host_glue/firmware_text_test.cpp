// What the glue reads from firmware and the kernel to decide where it may go: the MCFG windows
// (configuration space by physical address) and the system RAM of /proc/iomem (never mapped).
#include "driver/host/ecam_windows.h"
#include "driver/host/system_ram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using pelmix_host::ConfigAddress;
using pelmix_host::EcamWindow;

// One MCFG allocation as Mcfg lays it out: the ECAM base, the PCI segment, and the first and last
// bus.
struct Allocation {
    uint64_t base;
    uint16_t segment;
    uint8_t startBus, endBus;
};

// Builds an MCFG image with a 44-byte header that is zero apart from the signature, then 16 bytes
// per allocation: base at +0, segment at +8, start bus at +10, end bus at +11, and four zero
// bytes. Two allocations give 44 + 32 = 76 bytes. Base and segment are copied in host byte order.
std::vector<uint8_t> Mcfg(const std::vector<Allocation>& allocations) {
    std::vector<uint8_t> table(44 + 16 * allocations.size(), 0);
    std::memcpy(table.data(), "MCFG", 4);
    size_t at = 44;
    for (const Allocation& a : allocations) {
        std::memcpy(table.data() + at, &a.base, 8);
        std::memcpy(table.data() + at + 8, &a.segment, 2);
        table[at + 10] = a.startBus;
        table[at + 11] = a.endBus;
        at += 16;
    }
    return table;
}

// Expected decoding: address = base + (bus << 20) + (device << 15) + (function << 12) + offset,
// and busDevfn = bus << 8 | device << 3 | function. For 00:1F.3 that gives 0x1F << 3 | 3 = 0xFB.
// The offset 0x0FFFFFFC splits into bus 0xFF, device 0x1F, function 7 and offset 0xFFC, which is
// busDevfn 0xFFFF. Segment 1's base stands for bus 0, so bus 0x80 starts at 0x88000000. Segment 0
// spans 256 buses of 1 MiB each, which puts 0xF0000000 just past its end.
TEST(EcamWindows, AnAddressLeadsBackToItsFunctionAndRegister) {
    // Segment 0 from bus 0; segment 1 whose first bus is 0x80 (its base is still bus 0's).
    const std::vector<uint8_t> table = Mcfg({{0xE0000000, 0, 0x00, 0xFF}, {0x80000000, 1, 0x80, 0x8F}});
    const std::vector<EcamWindow> windows = pelmix_host::EcamWindowsFromMcfg(table.data(), table.size());
    ASSERT_EQ(windows.size(), 2u);
    const struct {
        const char* what;
        uint64_t physical;
        bool found;
        uint16_t segment;
        uint32_t busDevfn, offset;
    } cases[] = {
        {"00:00.0 vendor ID", 0xE0000000, true, 0, 0x0000, 0x000},
        {"00:1F.3 offset 0x40", 0xE0000000 + (0x1Fu << 15) + (3u << 12) + 0x40, true, 0, 0x00FB, 0x040},
        {"FF:1F.7 last dword", 0xE0000000 + 0x0FFFFFFCull, true, 0, 0xFFFF, 0xFFC},
        {"segment 1, bus 0x80, extended space", 0x80000000 + (0x80ull << 20) + 0x100, true, 1, 0x8000, 0x100},
        {"segment 1, bus 0x8F", 0x80000000 + (0x8Full << 20) + (2u << 15), true, 1, 0x8F10, 0x000},
        {"segment 1 below its first bus", 0x80000000 + (0x7Full << 20), false, 0, 0, 0},
        {"segment 1 past its last bus", 0x80000000 + (0x90ull << 20), false, 0, 0, 0},
        {"past segment 0's window", 0xF0000000, false, 0, 0, 0},
        {"the HPET", 0xFED00000, false, 0, 0, 0},
    };
    // SCOPED_TRACE names the failing case. The segment, busDevfn and offset are checked only where
    // an address should be found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigAddress at{};
        ASSERT_EQ(pelmix_host::LocateConfig(windows, c.physical, at), c.found);
        if (!c.found) continue;
        EXPECT_EQ(at.segment, c.segment);
        EXPECT_EQ(at.busDevfn, c.busDevfn);
        EXPECT_EQ(at.offset, c.offset);
    }
}

// The cases are a reversed bus range; a base that, with 256 MiB added, wraps past 2^64; a 44-byte
// header alone; and an allocation one byte short. In the last case only the valid allocation
// becomes a window.
TEST(EcamWindows, ImpossibleAllocationsAndShortTablesGiveNoWindow) {
    const struct {
        const char* what;
        std::vector<uint8_t> table;
        size_t windows;
    } cases[] = {
        {"end bus before start bus", Mcfg({{0xE0000000, 0, 0x10, 0x0F}}), 0},
        {"window past the address space", Mcfg({{0xFFFFFFFFFFF00000ull, 0, 0, 0xFF}}), 0},
        {"header only", Mcfg({}), 0},
        {"allocation cut short", [] { auto t = Mcfg({{0xE0000000, 0, 0, 0xFF}}); t.resize(t.size() - 1); return t; }(), 0},
        {"one good among bad", Mcfg({{0xE0000000, 0, 0x10, 0x0F}, {0xB0000000, 0, 0, 0x3F}}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pelmix_host::EcamWindowsFromMcfg(c.table.data(), c.table.size()).size(), c.windows);
    }
    // A null table with a nonzero size must give no windows.
    EXPECT_TRUE(pelmix_host::EcamWindowsFromMcfg(nullptr, 100).empty());
}

// Three ranges are expected: 0x1000-0x9FBFF, 0x100000-0xBFFFFFFF and 0x100000000-0x43FFFFFFF. The
// indented nested entries, the unparsable "zz-yy" line and the reversed 00200000-00100000 line are
// all left out.
TEST(SystemRam, OnlyTopLevelSystemRamIsKeptAndHiddenAddressesCountAsAllMemory) {
    const std::string iomem =
        "00000000-00000fff : Reserved\n"
        "00001000-0009fbff : System RAM\n"
        "000f0000-000fffff : System ROM\n"
        "00100000-bfffffff : System RAM\n"
        "  01000000-0232d87f : Kernel code\n"
        "  02400000-02dfefff : System RAM\n"
        "fed00000-fed003ff : HPET 0\n"
        "100000000-43fffffff : System RAM\n"
        "zz-yy : System RAM\n"
        "00200000-00100000 : System RAM\n";
    const auto ram = pelmix_host::SystemRamFromIomem(iomem);
    ASSERT_EQ(ram.size(), 3u);
    // Touches asks whether [physical, physical + count) overlaps a kept range. The EBDA case
    // 0x9FB00 + 0x400 reaches past 0x9FBFF, the end of the first RAM range, so it overlaps;
    // starting at 0x9FC00 it misses. 0xFFFFC + 5 reaches 0x100000, the first byte of the next RAM
    // range. A count of zero touches nothing, and a range that wraps past 2^64 counts as touching.
    const struct {
        const char* what;
        uint64_t physical, count;
        bool touches;
    } cases[] = {
        {"BIOS area (MP table)", 0xF0000, 0x10000, false},
        {"EBDA below the RAM's end", 0x9FB00, 0x400, true},
        {"EBDA past the RAM's end", 0x9FC00, 0x400, false},
        {"conventional RAM", 0x100000, 16, true},
        {"HPET block", 0xFED00000, 0x400, false},
        {"local APIC", 0xFEE00000, 0x1000, false},
        {"RAM above 4 GiB", 0x200000000ull, 4, true},
        {"ending on RAM's first byte", 0xFFFFC, 5, true},
        {"no bytes", 0x100000, 0, false},
        {"wrapping round the address space", ~0ull - 3, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pelmix_host::Touches(ram, c.physical, c.count), c.touches);
    }
    // Addresses zeroed for an unprivileged reader, or no file at all: nothing is safe to map.
    for (const std::string& text : {std::string("00000000-00000000 : System RAM\n"), std::string()}) {
        // With zeroed addresses or an empty text, every probed address must count as RAM, so
        // nothing gets mapped.
        const auto all = pelmix_host::SystemRamFromIomem(text);
        EXPECT_TRUE(pelmix_host::Touches(all, 0xFED00000, 4));
        EXPECT_TRUE(pelmix_host::Touches(all, 0xF0000, 4));
    }
}

}  // namespace
