/*
 * Turns a machine description into a Machine in two passes over the tokenized lines: every "cpus"
 * line goes first, so that processor lists and per-processor tables have a size, then each line is
 * dispatched through a table of handlers. Most handlers fill the Machine at once (CPUID leaves,
 * MSRs, PCI functions, SMN spaces, ports, MMIO cells), while ACPI tables, the MP table, BIOS data,
 * raw byte writes, loads and local APIC timer settings are kept in the builder until Finish.
 * Finish then lays them into memory and processors after all lines have been read. An exception
 * from a numbered line is rethrown with that line's number in front.
 */
#include "sim/machine_parser.h"

#include <cmath>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "sim/description_words.h"
#include "sim/firmware_tables.h"

namespace sim {

namespace {

// Finish always adds this much RAM at address 0, so the BDA, EBDA, MP table and most byte writes
// have somewhere to land.
constexpr uint64_t kLowMemorySize = 0x100000;
constexpr uint64_t kBdaEbdaSegment = 0x40E;
// Default base of the RAM region that PlaceAcpiTables creates; an acpi-area line replaces it.
constexpr uint64_t kDefaultAcpiArea = 0x7FF00000;
constexpr uint64_t kAcpiTableAlignment = 16;
// Extra bytes of RAM past the last placed table.
constexpr uint64_t kAcpiAreaSlack = 0x1000;
constexpr uint64_t kFSegmentFloatingPointer = 0xF6A80;
constexpr uint32_t kMsrApicBase = 0x1B;
// APIC base MSR bits set by Finish: bit 8 marks the bootstrap processor, bit 10 x2APIC mode and
// bit 11 the global enable.
constexpr uint64_t kApicBaseBsp = 1ull << 8;
constexpr uint64_t kApicBaseX2Apic = 1ull << 10;
constexpr uint64_t kApicBaseEnable = 1ull << 11;
constexpr double kPmTimerHz = 3579545.0;
constexpr unsigned kPmTimerBits = 24;
// The SMN index/data pairs of a root complex (NB SMN index, SMU index, the pair the SMU
// mailbox services use).
constexpr std::pair<uint32_t, uint32_t> kRootComplexSmnPairs[] = {{0x60, 0x64}, {0xB8, 0xBC}, {0xC4, 0xC8}};
// Node N's data-fabric functions sit at bus 0, device 0x18 + N, so nodes 0 to 7 use devices 0x18
// to 0x1F.
constexpr uint64_t kDataFabricFirstDevice = 0x18;
// Offset in function 0 of a data fabric where DataFabric stores the node's root-complex bus number
// as a dword.
constexpr uint64_t kDataFabricRootBus = 0x84;

// Collects the parsed state of one description. The Machine lives in m_ until Build moves it out,
// so each Builder is meant for a single Build call.
class Builder {
public:
    std::unique_ptr<Machine> Build(const std::string& text) {
        std::vector<Line> lines = Tokenize(text);
        // The processor count comes first so that every other line can address processors.
        for (const Line& line : lines) {
            // A repeated cpus line with the same count passes, because SetCpuCount only rejects a
            // second count that differs.
            if (line.words[0] == "cpus") Guard(line, [&] { SetCpuCount(line); });
        }
        // A description without a cpus line gets one processor. This call is not wrapped in Guard,
        // so its errors carry no line prefix.
        if (m_->cpus.empty()) SetCpuCount(Line{0, {"cpus", "1"}});
        // Lines run in text order, so later lines replace earlier ones wherever a handler assigns
        // by key. The cpus lines come through here a second time and go to Ignore.
        for (const Line& line : lines) Guard(line, [&] { Apply(line); });
        // Finish runs under the line number 0, so Guard passes its errors through unchanged,
        // without a "line N:" prefix.
        Guard(Line{0, {}}, [&] { Finish(); });
        return std::move(m_);
    }

private:
    using Handler = void (Builder::*)(const Line& line, const std::vector<int>& cpus);

    // Line number 0 marks a step that has no description line of its own; those exceptions are
    // rethrown as they are. Any other std::exception becomes a runtime_error whose text starts
    // with "line N: ".
    static void Guard(const Line& line, const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            if (line.number == 0) throw;
            throw std::runtime_error("line " + std::to_string(line.number) + ": " + e.what());
        }
    }

    static void Need(const Line& line, size_t count) {
        // The message takes the directive name from the first word.
        if (line.words.size() < count) throw std::runtime_error("'" + line.words[0] + "' needs more words");
    }

    void SetCpuCount(const Line& line) {
        Need(line, 2);
        uint64_t count = ParseInteger(line.words[1]);
        // Only counts from 1 to 4096 are accepted.
        if (count == 0 || count > 4096) throw std::runtime_error("cpus must be 1 to 4096");
        if (!m_->cpus.empty() && m_->cpus.size() != count) throw std::runtime_error("cpus given twice");
        // Each processor's APIC ID defaults to its index. An apic-ids line, handled in the second
        // pass, may replace these.
        m_->cpus.resize(count);
        for (size_t i = 0; i < count; i++) m_->cpus[i].apicId = static_cast<uint32_t>(i);
        // Every processor's load starts at 0 percent until a load line sets it.
        loads_.assign(count, 0.0);
    }

    std::vector<int> AllCpus() const {
        std::vector<int> all;
        for (size_t i = 0; i < m_->cpus.size(); i++) all.push_back(static_cast<int>(i));
        return all;
    }

    // "3", "0-7", "0,2,4-5" or "all".
    std::vector<int> ParseCpuList(const std::string& word) const {
        if (word == "all") return AllCpus();
        std::vector<int> cpus;
        std::stringstream parts(word);
        std::string part;
        while (std::getline(parts, part, ',')) {
            size_t dash = part.find('-');
            uint64_t first = ParseInteger(part.substr(0, dash));
            // A part without a dash is a single processor, so its first and last are the same.
            uint64_t last = dash == std::string::npos ? first : ParseInteger(part.substr(dash + 1));
            if (last < first || last >= m_->cpus.size())
                throw std::runtime_error("processor list '" + word + "' is outside the machine");
            for (uint64_t c = first; c <= last; c++) cpus.push_back(static_cast<int>(c));
        }
        return cpus;
    }

    void Apply(const Line& line) {
        // The table is built once and shared by every call. Both "cpus" and the prefixed forms
        // reach it only after the prefix has been removed.
        static const std::map<std::string, Handler> handlers = {
            {"name", &Builder::Name},          {"description", &Builder::Description},
            {"cpus", &Builder::Ignore},        {"apic-ids", &Builder::ApicIds},
            {"uptime", &Builder::Uptime},      {"cpuid", &Builder::Cpuid},
            {"vendor", &Builder::Vendor},      {"brand", &Builder::Brand},
            {"msr", &Builder::Msr},            {"load", &Builder::Load},
            {"pm-timer", &Builder::PmTimer},   {"hpet", &Builder::Hpet},
            {"apic", &Builder::Apic},          {"acpi", &Builder::Acpi},
            {"acpi-raw", &Builder::AcpiRaw},   {"acpi-area", &Builder::AcpiArea},
            {"memory", &Builder::Memory},      {"bytes", &Builder::Bytes},
            {"bios", &Builder::Bios},          {"mp-table", &Builder::MpTableLine},
            {"mp-cpu", &Builder::MpCpu},       {"mp-bus", &Builder::MpBus},
            {"mp-ioapic", &Builder::MpIoApic}, {"mp-irq", &Builder::MpIrq},
            {"mp-lint", &Builder::MpLint},     {"pci", &Builder::Pci},
            {"pci-config", &Builder::PciConfig}, {"pci-dword", &Builder::PciDword},
            {"pci-smn", &Builder::PciSmn},     {"smn", &Builder::Smn},
            {"port", &Builder::Port},          {"mmio", &Builder::Mmio},
            {"smu", &Builder::Smu},
            {"root-complex", &Builder::RootComplex},
            {"data-fabric", &Builder::DataFabric},
            {"offline", &Builder::Offline},
        };
        Line body = line;
        std::vector<int> cpus;
        bool perCpu = false;
        // Reset for every line, so smn and smu lines without a "node N" prefix go to node 0.
        node_ = 0;
        bool perNode = false;
        if (line.words[0] == "cpu") {
            // Three words are needed so that a directive is still left once the two prefix words
            // are erased.
            Need(line, 3);
            cpus = ParseCpuList(line.words[1]);
            body.words.erase(body.words.begin(), body.words.begin() + 2);
            perCpu = true;
        } else if (line.words[0] == "node") {
            Need(line, 3);
            node_ = static_cast<uint32_t>(ParseInteger(line.words[1]));
            body.words.erase(body.words.begin(), body.words.begin() + 2);
            perNode = true;
        }
        auto it = handlers.find(body.words[0]);
        if (it == handlers.end()) throw std::runtime_error("unknown directive '" + body.words[0] + "'");
        // Only these directives accept a "cpu LIST" prefix, and only smn and smu accept "node N".
        // Any other prefixed directive throws.
        static const std::vector<std::string> perCpuDirectives = {"cpuid", "msr", "load"};
        static const std::vector<std::string> perNodeDirectives = {"smn", "smu"};
        bool allowsCpu = false, allowsNode = false;
        for (const auto& d : perCpuDirectives) allowsCpu |= body.words[0] == d;
        for (const auto& d : perNodeDirectives) allowsNode |= body.words[0] == d;
        if (perCpu && !allowsCpu) throw std::runtime_error("'" + body.words[0] + "' is not per processor");
        if (perNode && !allowsNode) throw std::runtime_error("'" + body.words[0] + "' is not per node");
        (this->*(it->second))(body, perCpu ? cpus : std::vector<int>{});
    }

    // The cpus lines were already applied in the first pass of Build.
    void Ignore(const Line&, const std::vector<int>&) {}

    // "offline LIST": processors taken offline, as with /sys/devices/system/cpu/cpuN/online.
    void Offline(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        for (int c : ParseCpuList(line.words[1])) m_->cpus[c].online = false;
        for (const Cpu& cpu : m_->cpus) {
            // Returns as soon as any processor is still online. Taking every processor offline
            // throws, even across several offline lines.
            if (cpu.online) return;
        }
        throw std::runtime_error("every processor is offline");
    }

    void Name(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        m_->name = line.words[1];
    }

    void Description(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        m_->description = line.words[1];
    }

    void Uptime(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        m_->uptimeSeconds = ParseReal(line.words[1]);
        // Written as a negated >= test, so NaN is rejected along with negative values.
        if (!(m_->uptimeSeconds >= 0)) throw std::runtime_error("uptime must not be negative");
    }

    void ApicIds(const Line& line, const std::vector<int>&) {
        // Needs exactly one ID per processor, in processor order.
        if (line.words.size() != m_->cpus.size() + 1)
            throw std::runtime_error("apic-ids needs one id per processor");
        std::map<uint64_t, size_t> seen;
        for (size_t i = 0; i < m_->cpus.size(); i++) {
            const uint64_t id = ParseInteger(line.words[i + 1]);
            if (id > 0xFFFFFFFFull) throw std::runtime_error("APIC ID " + line.words[i + 1] + " has more than 32 bits");
            // A duplicate ID names both processors. For example, "apic-ids 0 2 2" on three
            // processors reports processors 1 and 2.
            if (!seen.emplace(id, i).second)
                throw std::runtime_error("APIC ID " + line.words[i + 1] + " is given to processors " +
                                         std::to_string(seen[id]) + " and " + std::to_string(i));
            m_->cpus[i].apicId = static_cast<uint32_t>(id);
        }
    }

    // cpuid LEAF [SUBLEAF] = EAX EBX ECX EDX
    void Cpuid(const Line& line, const std::vector<int>& cpus) {
        const auto& w = line.words;
        // Seven words means no subleaf and eight means one. The "=" must then be the third or the
        // fourth word. For example, "cpuid 1 = 0x10 0 0 0" has 7 words, so the registers are read
        // from words 3 to 6 and the subleaf is kAnySubleaf.
        bool withSubleaf = w.size() == 8;
        if ((w.size() != 7 && w.size() != 8) || w[withSubleaf ? 3 : 2] != "=")
            throw std::runtime_error("cpuid needs: LEAF [SUBLEAF] = EAX EBX ECX EDX");
        uint32_t leaf = static_cast<uint32_t>(ParseInteger(w[1]));
        uint32_t subleaf = withSubleaf ? static_cast<uint32_t>(ParseInteger(w[2])) : kAnySubleaf;
        size_t r = withSubleaf ? 4 : 3;
        CpuidRegs regs{static_cast<uint32_t>(ParseInteger(w[r])), static_cast<uint32_t>(ParseInteger(w[r + 1])),
                       static_cast<uint32_t>(ParseInteger(w[r + 2])), static_cast<uint32_t>(ParseInteger(w[r + 3]))};
        // Without a prefix the leaf goes to the machine's template; with a prefix it goes to each
        // listed processor's own table, which answers ahead of the template.
        if (cpus.empty()) m_->cpuidTemplate[{leaf, subleaf}] = regs;
        for (int c : cpus) m_->cpus[c].cpuid[{leaf, subleaf}] = regs;
    }

    // Packs four characters little-endian, with the first character in bits 0 to 7, as CPUID
    // strings are laid out. Positions past the end of the text contribute 0 bytes, which pads
    // short strings with NULs.
    static uint32_t Chars(const std::string& text, size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; i++)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(at + i < text.size() ? text[at + i] : 0)) << (8 * i);
        return value;
    }

    // vendor "GenuineIntel": leaf 0 EBX, EDX, ECX (EAX from the cpuid line of leaf 0).
    void Vendor(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        const std::string& v = line.words[1];
        if (v.size() > 12) throw std::runtime_error("a vendor string has at most 12 characters");
        // operator[] keeps an EAX set earlier by a cpuid line for leaf 0. A later "cpuid 0 = ..."
        // line replaces all four registers, including these vendor characters.
        CpuidRegs& regs = m_->cpuidTemplate[{0, kAnySubleaf}];
        regs.ebx = Chars(v, 0);
        regs.edx = Chars(v, 4);
        regs.ecx = Chars(v, 8);
    }

    // brand "text": leaves 0x80000002 to 0x80000004, NUL-padded to 48 bytes.
    void Brand(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        const std::string& b = line.words[1];
        // 47 characters at most, so the 48 bytes always end in at least one NUL.
        if (b.size() > 47) throw std::runtime_error("a brand string has at most 47 characters");
        // Leaf 0x80000002 + i carries bytes 16i to 16i+15 of the string, in EAX, EBX, ECX, EDX
        // order.
        for (uint32_t i = 0; i < 3; i++) {
            m_->cpuidTemplate[{0x80000002u + i, kAnySubleaf}] =
                CpuidRegs{Chars(b, i * 16), Chars(b, i * 16 + 4), Chars(b, i * 16 + 8), Chars(b, i * 16 + 12)};
        }
    }

    // msr INDEX VALUE [rw]  |  msr INDEX live KIND [key=value ...]
    void Msr(const Line& line, const std::vector<int>& selected) {
        Need(line, 3);
        uint32_t index = static_cast<uint32_t>(ParseInteger(line.words[1]));
        // Without a prefix the MSR is set on every processor.
        std::vector<int> cpus = selected.empty() ? AllCpus() : selected;
        if (line.words[2] == "live") {
            Need(line, 4);
            LiveParams params(ParseKeys(line.words, 4));
            for (int c : cpus) {
                MsrCell cell;
                // Each processor gets its own live register, created with its own index, rather
                // than sharing one.
                cell.live = CreateLiveRegister(line.words[3], params, c);
                m_->cpus[c].msrs[index] = cell;
            }
            return;
        }
        MsrCell cell;
        cell.value = ParseInteger(line.words[2]);
        if (line.words.size() > 3) {
            // Only a single trailing "rw" is accepted. Without it, the MSR is created read-only.
            if (line.words[3] != "rw" || line.words.size() > 4) throw std::runtime_error("msr: only 'rw' may follow the value");
            cell.writable = true;
        }
        // The same constant cell is copied into every selected processor and replaces any existing
        // entry. That includes the APIC base MSR, which Finish then leaves alone.
        for (int c : cpus) m_->cpus[c].msrs[index] = cell;
    }

    void Load(const Line& line, const std::vector<int>& selected) {
        Need(line, 2);
        double percent = ParseReal(line.words[1]);
        if (percent < 0 || percent > 100) throw std::runtime_error("load is a percentage");
        // Stored per processor until Finish starts each processor's LoadAccount with it.
        for (int c : selected.empty() ? AllCpus() : selected) loads_[c] = percent;
    }

    void PmTimer(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        PmTimerDevice device;
        device.port = static_cast<uint32_t>(ParseInteger(keys["port"]));
        // The counter runs at the PM timer rate and is 24 bits wide unless bits= is given; start=
        // sets where it begins. A later pm-timer line replaces the whole device.
        LiveParams params({{"hz", std::to_string(kPmTimerHz)},
                           {"bits", keys.count("bits") ? keys["bits"] : std::to_string(kPmTimerBits)},
                           {"start", keys.count("start") ? keys["start"] : "0"}});
        device.counter = CreateLiveRegister("counter", params, 0);
        m_->pmTimer = std::move(device);
    }

    void Hpet(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        HpetDevice device;
        device.base = ParseInteger(keys["base"]);
        // period-fs is the tick length in femtoseconds, read from a decimal default when the key
        // is absent.
        device.periodFs = static_cast<uint32_t>(ParseInteger(keys.count("period-fs") ? keys["period-fs"] : "69841279"));
        // Checked before the division below. For example, period-fs=100000000 (100 ns) gives 1e15
        // / 1e8 = 1e7 Hz.
        if (device.periodFs == 0) throw std::runtime_error("hpet: period-fs must not be 0");
        // The configuration value defaults to 1, which means enabled.
        device.configuration = keys.count("enabled") ? ParseInteger(keys["enabled"]) : 1;
        LiveParams params({{"hz", std::to_string(1e15 / device.periodFs)}, {"bits", "64"}});
        device.counter = CreateLiveRegister("counter", params, 0);
        m_->hpet = std::move(device);
    }

    void Apic(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        LocalApicConfig& apic = m_->apic;
        apic.present = true;
        if (keys.count("base")) apic.base = ParseInteger(keys["base"]);
        // bus-mhz is in megahertz, so 200 becomes 2e8 Hz.
        if (keys.count("bus-mhz")) apic.busHz = ParseReal(keys["bus-mhz"]) * 1e6;
        // Checked even when the key is absent, against the value an earlier apic line left or the
        // default.
        if (!(apic.busHz > 0)) throw std::runtime_error("apic: bus-mhz must be above 0");
        // Any value other than "on" turns x2APIC mode off.
        if (keys.count("x2apic")) apic.x2apic = keys["x2apic"] == "on";
        // Unlike base, bus-mhz and x2apic, which keep earlier values, these three timer settings
        // go back to their defaults when a later apic line omits them. Finish applies them to
        // every processor.
        apicLvt_ = static_cast<uint32_t>(keys.count("lvt") ? ParseInteger(keys["lvt"]) : ApicTimer::kLvtMasked);
        apicDivide_ = static_cast<uint32_t>(keys.count("divide") ? ParseInteger(keys["divide"]) : 0);
        apicOsTickUs_ = keys.count("os-tick-us") ? ParseReal(keys["os-tick-us"]) : 0.0;
    }

    // acpi FACP [pm-timer=PORT] | acpi HPET [base=ADDRESS] | acpi MCFG BASE/SEGMENT/START-END ...
    void Acpi(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        const std::string& sig = line.words[1];
        auto keys = ParseKeys(line.words, 2);
        std::string oem = keys.count("oem") ? keys["oem"] : "SIMPC";
        // FACP and HPET tables are only noted here and built in PlaceAcpiTables, so they can take
        // a port or base from pm-timer and hpet lines placed anywhere in the description.
        if (sig == "FACP") {
            pendingFadt_ = true;
            fadtOem_ = oem;
            // Stays unset when the key is absent, so PlaceAcpiTables falls back to the pm-timer
            // device's port.
            if (keys.count("pm-timer")) fadtPort_ = static_cast<uint32_t>(ParseInteger(keys["pm-timer"]));
        } else if (sig == "HPET") {
            pendingHpet_ = true;
            hpetOem_ = oem;
            if (keys.count("base")) hpetTableBase_ = ParseInteger(keys["base"]);
        } else if (sig == "MCFG") {
            std::vector<McfgEntry> entries;
            for (size_t i = 2; i < line.words.size(); i++) {
                const std::string& w = line.words[i];
                // key=value words such as oem= are skipped; every other word is one entry.
                if (w.find('=') != std::string::npos) continue;
                // For "0xE0000000/0/0-255", s1 is 10, s2 is 12 and the dash is at 14. That gives
                // base 0xE0000000, segment 0 and buses 0 to 255.
                size_t s1 = w.find('/'), s2 = w.find('/', s1 + 1), dash = w.find('-', s2 + 1);
                if (s1 == std::string::npos || s2 == std::string::npos || dash == std::string::npos)
                    throw std::runtime_error("MCFG entries are BASE/SEGMENT/START-END");
                McfgEntry e;
                e.base = ParseInteger(w.substr(0, s1));
                e.segment = static_cast<uint16_t>(ParseInteger(w.substr(s1 + 1, s2 - s1 - 1)));
                e.startBus = static_cast<uint8_t>(ParseInteger(w.substr(s2 + 1, dash - s2 - 1)));
                e.endBus = static_cast<uint8_t>(ParseInteger(w.substr(dash + 1)));
                entries.push_back(e);
                // Each MCFG entry also becomes an ECAM window of the machine, so the table and the
                // decoded config space agree.
                m_->ecam.push_back(EcamWindow{e.base, e.segment, e.startBus, e.endBus});
            }
            // MCFG is built at once, in the order of its line among the other tables.
            tables_.push_back({"MCFG", BuildMcfg(entries, oem)});
        } else {
            throw std::runtime_error("acpi builds FACP, HPET and MCFG; use acpi-raw for '" + sig + "'");
        }
    }

    // acpi-raw SIGNATURE BYTES...: the table exactly as given.
    void AcpiRaw(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        if (line.words[1].size() != 4) throw std::runtime_error("a signature has 4 characters");
        // The bytes are placed in memory in line order, without any check of their contents.
        tables_.push_back({line.words[1], ParseBytes(line.words, 2)});
    }

    void AcpiArea(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        acpiArea_ = ParseInteger(line.words[1]);
    }

    void Memory(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        uint64_t size = ParseInteger(line.words[2]);
        // Each region holds 1 byte to 64 MiB and is added at once.
        if (size == 0 || size > (64ull << 20)) throw std::runtime_error("memory regions hold 1 byte to 64 MiB");
        m_->AddRam(ParseInteger(line.words[1]), size);
    }

    void Bytes(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        // Held until Finish, which writes them after all firmware tables, so they may overwrite
        // those tables. They may land in any RAM region, whichever line created it.
        byteWrites_.push_back({ParseInteger(line.words[1]), ParseBytes(line.words, 2)});
    }

    // bios ebda=ADDRESS [ebda-kib=N]
    void Bios(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        ebda_ = ParseInteger(keys["ebda"]);
        // The EBDA size in KiB, written by Finish as the first byte of the EBDA.
        ebdaKib_ = keys.count("ebda-kib") ? ParseInteger(keys["ebda-kib"]) : 1;
    }

    // mp-table fps=ADDRESS|ebda|f-segment [table=ADDRESS] [oem=TEXT] [product=TEXT] [lapic=ADDRESS]
    void MpTableLine(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        // The floating pointer goes to the F-segment unless fps= names ebda or an address.
        mpFps_ = keys.count("fps") ? keys["fps"] : "f-segment";
        if (keys.count("table")) mpTableAddress_ = ParseInteger(keys["table"]);
        if (keys.count("oem")) mp_.oemId = keys["oem"];
        if (keys.count("product")) mp_.productId = keys["product"];
        if (keys.count("lapic")) mp_.localApic = static_cast<uint32_t>(ParseInteger(keys["lapic"]));
        hasMp_ = true;
    }

    static uint8_t Byte(std::map<std::string, std::string>& keys, const std::string& key, uint64_t fallback) {
        // The value is truncated to 8 bits, so 0x1FF becomes 0xFF.
        return static_cast<uint8_t>(keys.count(key) ? ParseInteger(keys[key]) : fallback);
    }

    // mp-cpu apic-id=N [version=V] [flags=bsp,enabled|disabled] [signature=S] [features=F]
    void MpCpu(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        // With no flags key the processor is enabled. Once flags= is given, the value starts at 0
        // and "disabled" adds nothing, so "flags=bsp" alone gives 2 (a disabled BSP) and
        // "flags=bsp,enabled" gives 3.
        uint8_t flags = 1;  // enabled
        if (keys.count("flags")) {
            flags = 0;
            std::stringstream parts(keys["flags"]);
            std::string flag;
            while (std::getline(parts, flag, ',')) {
                if (flag == "enabled") flags |= 1;
                else if (flag == "bsp") flags |= 2;
                else if (flag != "disabled") throw std::runtime_error("mp-cpu flags are enabled, disabled, bsp");
            }
        }
        // Entries keep their line order within the MP configuration table.
        mp_.entries.push_back(MpProcessorEntry(Byte(keys, "apic-id", 0), Byte(keys, "version", 0x14), flags,
                                               static_cast<uint32_t>(keys.count("signature") ? ParseInteger(keys["signature"]) : 0),
                                               static_cast<uint32_t>(keys.count("features") ? ParseInteger(keys["features"]) : 0)));
    }

    void MpBus(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        mp_.entries.push_back(MpBusEntry(Byte(keys, "id", 0), keys.count("type") ? keys["type"] : "PCI"));
    }

    void MpIoApic(const Line& line, const std::vector<int>&) {
        auto keys = ParseKeys(line.words, 1);
        mp_.entries.push_back(MpIoApicEntry(Byte(keys, "id", 0), Byte(keys, "version", 0x20), Byte(keys, "flags", 1),
                                            static_cast<uint32_t>(keys.count("address") ? ParseInteger(keys["address"]) : 0xFEC00000)));
    }

    // Shared by MpIrq and MpLint, which pass the MP entry types 3 (I/O interrupt) and 4 (local
    // interrupt).
    void Interrupt(const Line& line, uint8_t entryType) {
        auto keys = ParseKeys(line.words, 1);
        mp_.entries.push_back(MpInterruptEntry(entryType, Byte(keys, "type", 0),
                                               static_cast<uint16_t>(keys.count("flags") ? ParseInteger(keys["flags"]) : 0),
                                               Byte(keys, "bus", 0), Byte(keys, "irq", 0), Byte(keys, "apic", 0),
                                               Byte(keys, "pin", 0)));
    }

    void MpIrq(const Line& line, const std::vector<int>&) { Interrupt(line, 3); }
    void MpLint(const Line& line, const std::vector<int>&) { Interrupt(line, 4); }

    PciFunction& Function(const std::string& address) {
        auto it = m_->pci.find(ParsePciAddress(address));
        // A function must be declared by an earlier pci, root-complex or data-fabric line, because
        // lines apply in order.
        if (it == m_->pci.end()) throw std::runtime_error("PCI function " + address + " is not declared");
        return it->second;
    }

    static void Store(std::vector<uint8_t>& image, uint64_t offset, uint64_t value, int size) {
        // Checks the whole write against the image's size before it writes any byte.
        if (offset + size > image.size()) throw std::runtime_error("offset beyond the configuration image");
        // Little-endian: Store(image, 0x09, 0x060000, 3) writes 0x00 to 0x09, 0x00 to 0x0A and
        // 0x06 to 0x0B.
        for (int i = 0; i < size; i++) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    // pci BB:DD.F VVVV:DDDD [class=CCSSPP] [rev=RR] [header=H] [subsystem=VVVV:DDDD] [extended]
    void Pci(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        uint32_t key = ParsePciAddress(line.words[1]);
        const std::string& id = line.words[2];
        size_t colon = id.find(':');
        if (colon == std::string::npos) throw std::runtime_error("PCI ids are VVVV:DDDD");
        auto keys = ParseKeys(line.words, 3);
        PciFunction f;
        // The key "extended" selects a 4096-byte image, which covers extended config space;
        // otherwise the image has 256 bytes.
        f.config.assign(keys.count("extended") ? 4096 : 256, 0);
        Store(f.config, 0x00, ParseHexField(id.substr(0, colon)), 2);
        Store(f.config, 0x02, ParseHexField(id.substr(colon + 1)), 2);
        Store(f.config, 0x04, 0x0006, 2);  // memory space and bus master enabled
        Store(f.config, 0x08, keys.count("rev") ? ParseHexField(keys["rev"]) : 0, 1);
        // class=CCSSPP is stored as three bytes at 0x09, so CC lands in the base class byte at
        // 0x0B.
        Store(f.config, 0x09, keys.count("class") ? ParseHexField(keys["class"]) : 0, 3);
        Store(f.config, 0x0E, keys.count("header") ? ParseHexField(keys["header"]) : 0, 1);
        if (keys.count("subsystem")) {
            const std::string& sub = keys["subsystem"];
            size_t c = sub.find(':');
            if (c == std::string::npos) throw std::runtime_error("subsystem ids are VVVV:DDDD");
            Store(f.config, 0x2C, ParseHexField(sub.substr(0, c)), 2);
            Store(f.config, 0x2E, ParseHexField(sub.substr(c + 1)), 2);
        }
        // Redeclaring a function replaces it whole, including its live dwords and SMN pairs.
        m_->pci[key] = std::move(f);
    }

    // pci-config BB:DD.F OFFSET BYTES...
    void PciConfig(const Line& line, const std::vector<int>&) {
        Need(line, 4);
        PciFunction& f = Function(line.words[1]);
        uint64_t offset = ParseInteger(line.words[2]);
        std::vector<uint8_t> bytes = ParseBytes(line.words, 3);
        // Stores byte by byte, so a run that crosses the image's end throws at the first byte
        // outside it, after the bytes before it are written.
        for (size_t i = 0; i < bytes.size(); i++) Store(f.config, offset + i, bytes[i], 1);
    }

    // pci-dword BB:DD.F OFFSET VALUE...  |  pci-dword BB:DD.F OFFSET live KIND [key=value ...]
    void PciDword(const Line& line, const std::vector<int>&) {
        Need(line, 4);
        PciFunction& f = Function(line.words[1]);
        uint64_t offset = ParseInteger(line.words[2]);
        if (line.words[3] == "live") {
            Need(line, 5);
            // A live dword must be aligned and lie wholly inside the image.
            if (offset % 4 != 0 || offset + 4 > f.config.size()) throw std::runtime_error("pci-dword: bad live offset");
            f.live[static_cast<uint32_t>(offset)] = CreateLiveRegister(line.words[4], LiveParams(ParseKeys(line.words, 5)), 0);
            return;
        }
        // Values fill consecutive dwords: offset 0x10 with three values writes 0x10, 0x14 and
        // 0x18.
        for (size_t i = 3; i < line.words.size(); i++, offset += 4) Store(f.config, offset, ParseInteger(line.words[i]), 4);
    }

    // pci-smn BB:DD.F index=OFFSET data=OFFSET [node=N]
    void PciSmn(const Line& line, const std::vector<int>&) {
        Need(line, 2);
        PciFunction& f = Function(line.words[1]);
        auto keys = ParseKeys(line.words, 2);
        SmnPair pair;
        pair.indexRegister = static_cast<uint32_t>(ParseInteger(keys["index"]));
        pair.dataRegister = static_cast<uint32_t>(ParseInteger(keys["data"]));
        pair.node = static_cast<uint32_t>(keys.count("node") ? ParseInteger(keys["node"]) : 0);
        // The pair starts with index address 0.
        f.smnPairs.push_back(pair);
        // operator[] creates the node's SMN space if it is missing, so reads through the pair
        // reach an existing space whose unset registers read 0.
        m_->smn[pair.node];
    }

    // [node N] smn ADDRESS VALUE...: consecutive dwords of the node's SMN space.
    // [node N] smn ADDRESS live KIND [key=value ...]: a live SMN register.
    void Smn(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        uint64_t address = ParseInteger(line.words[1]);
        SmnSpace& space = m_->smn[node_];
        if (line.words[2] == "live") {
            Need(line, 4);
            space.live[static_cast<uint32_t>(address)] =
                CreateLiveRegister(line.words[3], LiveParams(ParseKeys(line.words, 4)), static_cast<int>(node_));
            return;
        }
        // A later line replaces an earlier one, also a live register at the address.
        for (size_t i = 2; i < line.words.size(); i++, address += 4) {
            space.live.erase(static_cast<uint32_t>(address));
            space.registers[static_cast<uint32_t>(address)] = static_cast<uint32_t>(ParseInteger(line.words[i]));
        }
    }

    // [node N] smu [key=value ...]: the node's SMU, answering at its mailboxes' addresses.
    void Smu(const Line& line, const std::vector<int>&) {
        std::shared_ptr<LiveRegister> smu =
            CreateLiveRegister("smu", LiveParams(ParseKeys(line.words, 1)), static_cast<int>(node_));
        SmnSpace& space = m_->smn[node_];
        // One shared instance is registered at every address it reports, so all of its mailbox
        // addresses reach the same state. A later constant smn line at one of those addresses
        // removes that address only.
        for (uint32_t address : smu->Addresses()) space.live[address] = smu;
    }

    // root-complex BB VVVV:DDDD [node=N]: the host bridge BB:00.0 of a node, with the SMN
    // index/data pairs through which the node's SMN space is reached.
    void RootComplex(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        auto keys = ParseKeys(line.words, 3);
        std::string address = line.words[1] + ":00.0";
        // Declared through Pci as an ordinary "pci BB:00.0 VVVV:DDDD class=060000" line, so it
        // replaces any function already declared at that address.
        Pci(Line{line.number, {"pci", address, line.words[2], "class=060000"}}, {});
        PciFunction& f = Function(address);
        uint32_t node = static_cast<uint32_t>(keys.count("node") ? ParseInteger(keys["node"]) : 0);
        // Adds the three fixed index/data pairs for the node, each starting at index address 0.
        for (auto registers : kRootComplexSmnPairs) f.smnPairs.push_back(SmnPair{registers.first, registers.second, node, 0});
        m_->smn[node];
    }

    // data-fabric N VVVV:DDDD root-bus=BB [functions=8]: the node's data-fabric (northbridge)
    // functions at 00:(18h + N).F with consecutive device IDs; F0x84 holds the bus number of
    // the node's root complex.
    void DataFabric(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        uint64_t node = ParseInteger(line.words[1]);
        const std::string& id = line.words[2];
        size_t colon = id.find(':');
        if (colon == std::string::npos) throw std::runtime_error("PCI ids are VVVV:DDDD");
        auto keys = ParseKeys(line.words, 3);
        if (!keys.count("root-bus")) throw std::runtime_error("data-fabric needs root-bus=BUS");
        uint64_t functions = keys.count("functions") ? ParseInteger(keys["functions"]) : 8;
        // Nodes 0 to 7 keep the device number between 0x18 and 0x1F, and a function number must
        // fit in 0 to 7.
        if (node > 7 || functions == 0 || functions > 8) throw std::runtime_error("data-fabric: node 0 to 7, 1 to 8 functions");
        uint64_t vendor = ParseHexField(id.substr(0, colon)), device = ParseHexField(id.substr(colon + 1));
        for (uint64_t f = 0; f < functions; f++) {
            uint32_t key = PciKey(0, static_cast<uint32_t>(kDataFabricFirstDevice + node), static_cast<uint32_t>(f));
            PciFunction function;
            function.config.assign(4096, 0);  // data-fabric registers lie above 0xFF
            Store(function.config, 0x00, vendor, 2);
            // Device IDs count up from the given one: "data-fabric 1 1234:1000 root-bus=0" puts
            // IDs 1000 to 1007 at 00:19.0 to 00:19.7.
            Store(function.config, 0x02, device + f, 2);
            Store(function.config, 0x09, 0x060000, 3);
            // Header-type bit 7 marks a multi-function device. It is set on function 0 only, and
            // only when more than one function is built.
            Store(function.config, 0x0E, f == 0 && functions > 1 ? 0x80 : 0, 1);  // multi-function
            // Only function 0 carries the root-complex bus number.
            if (f == 0) Store(function.config, kDataFabricRootBus, ParseInteger(keys["root-bus"]), 4);
            m_->pci[key] = std::move(function);
        }
    }

    void Port(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        // A later port line for the same port replaces the value.
        m_->ports[static_cast<uint32_t>(ParseInteger(line.words[1]))] = static_cast<uint32_t>(ParseInteger(line.words[2]));
    }

    // mmio ADDRESS VALUE [width=8] [ro]  |  mmio ADDRESS live KIND [key=value ...] [width=8]
    void Mmio(const Line& line, const std::vector<int>&) {
        Need(line, 3);
        uint64_t address = ParseInteger(line.words[1]);
        // Only the address is checked for alignment; an 8-byte cell needs only 4-byte alignment.
        if (address % 4 != 0) throw std::runtime_error("mmio registers are dword-aligned");
        MmioCell cell;
        // Keys start after the value word, or after KIND for a live register.
        size_t keysFrom = 3;
        if (line.words[2] == "live") {
            Need(line, 4);
            keysFrom = 4;
            cell.live = CreateLiveRegister(line.words[3], LiveParams(ParseKeys(line.words, 4)), 0);
        } else {
            cell.value = ParseInteger(line.words[2]);
        }
        auto keys = ParseKeys(line.words, keysFrom);
        cell.width = keys.count("width") ? static_cast<unsigned>(ParseInteger(keys["width"])) : 4;
        if (cell.width != 4 && cell.width != 8) throw std::runtime_error("mmio width is 4 or 8");
        // Cells are writable unless the key "ro" is present.
        if (keys.count("ro")) cell.writable = false;
        // Replaces any cell already at this address.
        m_->mmio[address] = cell;
    }

    void PlaceAcpiTables() {
        if (pendingFadt_) {
            // The port comes from pm-timer= first, then from the pm-timer device, and is otherwise
            // 0.
            uint32_t port = fadtPort_ ? *fadtPort_ : (m_->pmTimer ? m_->pmTimer->port : 0);
            // FACP is put first, so it lands at the start of the ACPI area. Tables from acpi MCFG
            // and acpi-raw lines follow in line order, and HPET comes last.
            tables_.insert(tables_.begin(), {"FACP", BuildFadt(port, fadtOem_)});
        }
        if (pendingHpet_) {
            uint64_t base = hpetTableBase_ ? *hpetTableBase_ : (m_->hpet ? m_->hpet->base : 0);
            tables_.push_back({"HPET", BuildHpetTable(base, hpetOem_)});
        }
        if (tables_.empty()) return;
        uint64_t size = 0;
        // Each table is rounded up to 16 bytes. Tables of 244 and 60 bytes take 256 + 64 = 320
        // bytes, so the region gets 320 + 0x1000 bytes.
        for (const auto& t : tables_) size += (t.second.size() + kAcpiTableAlignment - 1) / kAcpiTableAlignment * kAcpiTableAlignment;
        // Firmware memory goes on past the last table, as it does on real machines.
        RamRegion& area = m_->AddRam(acpiArea_, size + kAcpiAreaSlack);
        uint64_t at = 0;
        for (const auto& t : tables_) {
            std::copy(t.second.begin(), t.second.end(), area.bytes.get() + at);
            // Only the first table of each signature is listed in acpiTables. Later ones with the
            // same signature are still copied into memory but are not listed.
            if (!m_->acpiTables.count(t.first))
                m_->acpiTables[t.first] = {acpiArea_ + at, static_cast<uint32_t>(t.second.size())};
            at += (t.second.size() + kAcpiTableAlignment - 1) / kAcpiTableAlignment * kAcpiTableAlignment;
        }
    }

    void WriteLow(uint64_t address, const std::vector<uint8_t>& bytes) {
        // RamAt returns null unless RAM covers the whole range, so the write throws rather than
        // writing part of the bytes.
        uint8_t* to = m_->RamAt(address, bytes.size());
        if (!to) throw std::runtime_error("bytes at 0x" + ToHex(address) + " are outside the machine's memory");
        std::copy(bytes.begin(), bytes.end(), to);
    }

    static std::string ToHex(uint64_t value) {
        std::ostringstream s;
        s << std::hex << std::uppercase << value;
        return s.str();
    }

    void PlaceMpTable() {
        if (!hasMp_) return;
        uint64_t fps;
        if (mpFps_ == "ebda") {
            if (!ebda_) throw std::runtime_error("mp-table fps=ebda needs a bios ebda= line");
            // ebda_ here is the EBDA's address. The pointer sits 16 bytes into the EBDA.
            fps = *ebda_ + 16;  // the first 16 bytes keep the EBDA size
        } else if (mpFps_ == "f-segment") {
            fps = kFSegmentFloatingPointer;
        } else {
            fps = ParseInteger(mpFps_);
        }
        // Without table= the configuration table follows the 16-byte floating pointer directly.
        // Its address is cut to 32 bits, the width the pointer holds.
        uint64_t table = mpTableAddress_ ? *mpTableAddress_ : fps + 16;
        WriteLow(fps, BuildMpFloatingPointer(static_cast<uint32_t>(table)));
        WriteLow(table, BuildMpConfigTable(mp_));
    }

    void Finish() {
        Machine& m = *m_;
        // Low memory is added before anything is written into it. The ACPI area and memory lines
        // were added earlier.
        m.AddRam(0, kLowMemorySize);
        if (ebda_) {
            // The BDA word at 0x40E holds the EBDA segment, address / 16: an EBDA at 0x9FC00 gives
            // 0x9FC0, stored little-endian as C0 9F.
            uint16_t segment = static_cast<uint16_t>(*ebda_ / 16);
            WriteLow(kBdaEbdaSegment, {static_cast<uint8_t>(segment), static_cast<uint8_t>(segment >> 8)});
            // ebda-kib is truncated to one byte.
            WriteLow(*ebda_, {static_cast<uint8_t>(ebdaKib_)});
        }
        PlaceMpTable();
        PlaceAcpiTables();
        // Byte writes go last, so they override the tables and pointers placed before them.
        for (const auto& write : byteWrites_) WriteLow(write.first, write.second);

        for (size_t i = 0; i < m.cpus.size(); i++) {
            Cpu& cpu = m.cpus[i];
            // Every processor's load accounting is started, whether or not an apic line was given.
            cpu.load.Start(loads_[i], m.uptimeSeconds);
            if (!m.apic.present) continue;
            cpu.apicTimer.SetBusHz(m.apic.busHz);
            cpu.apicTimer.WriteLvt(apicLvt_);
            // The divide configuration and the OS tick are written at time 0.
            cpu.apicTimer.WriteDivideConfig(0, apicDivide_);
            // The initial count is busHz / divider × tick in µs / 1e6, rounded. With a 100 MHz
            // bus, a divider of 16 and a 1000 µs tick it is 100e6 / 16 × 1000 / 1e6 = 6250. A tick
            // of 0 gives a count of 0.
            cpu.apicTimer.StartOsTick(0, static_cast<uint32_t>(std::llround(
                                             m.apic.busHz / ApicTimer::Divider(apicDivide_) * apicOsTickUs_ / 1e6)));
            // An APIC base MSR set by an msr line is left untouched.
            if (!cpu.msrs.count(kMsrApicBase)) {
                MsrCell base;
                // The mask keeps bits 12 to 47 of the base. With the default base and x2APIC off,
                // processor 0 gets 0xFEE00900 (base, enable, BSP) and every other processor
                // 0xFEE00800.
                base.value = (m.apic.base & 0x0000FFFFFFFFF000ull) | kApicBaseEnable |
                             (m.apic.x2apic ? kApicBaseX2Apic : 0) | (i == 0 ? kApicBaseBsp : 0);
                cpu.msrs[kMsrApicBase] = base;
            }
        }
    }

    std::unique_ptr<Machine> m_ = std::make_unique<Machine>();
    // Indexed by processor, sized by SetCpuCount and filled by Load.
    std::vector<double> loads_;
    // Signature and bytes, in the order PlaceAcpiTables lays them out.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tables_;
    // Address and bytes, written by Finish in line order.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> byteWrites_;
    bool pendingFadt_ = false, pendingHpet_ = false;
    std::optional<uint32_t> fadtPort_;
    std::optional<uint64_t> hpetTableBase_;
    std::string fadtOem_, hpetOem_;
    uint64_t acpiArea_ = kDefaultAcpiArea;
    std::optional<uint64_t> ebda_;
    uint64_t ebdaKib_ = 1;
    bool hasMp_ = false;
    std::string mpFps_;
    std::optional<uint64_t> mpTableAddress_;
    MpTable mp_;
    uint32_t apicLvt_ = ApicTimer::kLvtMasked;
    double apicOsTickUs_ = 0.0;  // the operating system's timer tick, 0 = none
    uint32_t apicDivide_ = 0;
    // Set by Apply for each line and read by Smn and Smu.
    uint32_t node_ = 0;  // of a "node N" line
};

}  // namespace

// A fresh Builder per call, since Build moves the Machine out of it.
std::unique_ptr<Machine> ParseMachine(const std::string& text) { return Builder().Build(text); }

}  // namespace sim
