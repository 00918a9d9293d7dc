// The System Management Unit of one AMD node, answering on the node's SMN space at the
// mailbox addresses of its generation (RSMU, MP1 and, where the generation has one, HSMP).
//
// Protocol, as the firmware runs it: writing a mailbox's response register stores the value
// (0 clears it); writing its command register runs the message with the six argument
// registers as input; the response register then reads 0 (busy) for busy-reads reads and
// afterwards the result: 1 done, 0xFE unknown message, 0xFD a prerequisite is not met, or
// what the machine says for a refused message; the argument registers hold the reply. The
// argument registers are plain registers: where two mailboxes' argument ranges overlap
// (Zen's RSMU and MP1) they share them.
//
// Built-in messages: the test message 1 (args[0] + 1) on every mailbox, and on the RSMU
// mailbox the PM-table messages of the generation: table version, table base (one message
// with the 64-bit base in args[0..1], or the high and then the low dword in two messages
// whose args[0] names the table) and the poll, which writes a fresh table into physical
// memory at the base it reports. Any other message answers as the machine describes it.
//
//   node 0 smu generation=matisse version=0x240803 table-base=0xDCB80000 slots=0-15
//       [cpus=0-15] [table2-base=ADDRESS] [next-version=V next-version-after=POLLS]
//       [size=BYTES cores-at=ENTRY core-slots=N]
//       [core-watts=LOW:HIGH] [core-volts=LOW:HIGH] [core-temp=LOW:HIGH] [soc-watts=W]
//       [ppt=W] [tdc=A] [tjmax=DEGREES]
//       [fixed-tables=1] [busy-reads=1] [response=1] [silent=LIST] [fd=LIST] [refuse=LIST]
//       [MAILBOX:MESSAGE=ARG0[,ARG1...]] ...
// silent: "rsmu", "mp1:0x2C", ... messages that never get a response; fd: "rsmu:0x05*6",
// a message answered 0xFD that many times first; refuse: "mp1:0x2C:0xFF", a message always
// answered with that code. MAILBOX is rsmu, mp1 or hsmp.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "sim/description_words.h"
#include "sim/live_register.h"
#include "sim/machine.h"
#include "sim/moving_value.h"
#include "sim/smu_firmware.h"
#include "sim/smu_pm_table.h"

namespace sim {

namespace {

constexpr uint32_t kArgumentCount = 6;
constexpr uint32_t kResponseDone = 0x01;
constexpr uint32_t kResponseFailed = 0xFF;
constexpr uint32_t kResponseUnknown = 0xFE;
constexpr uint32_t kResponsePrerequisite = 0xFD;
constexpr uint32_t kTestMessage = 0x01;
constexpr uint64_t kDefaultTable2Distance = 0x1000;

using Arguments = std::array<uint32_t, kArgumentCount>;
using MessageKey = std::pair<std::string, uint32_t>;  // mailbox name, message id

struct Mailbox {
    std::string name;
    SmuMailboxAddresses at;
    uint32_t command = 0;
    uint32_t response = 0;
    uint64_t busyReads = 0;
};

struct Range {
    double low = 0, high = 0;
};

std::vector<std::string> Items(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::stringstream parts(text);
    std::string item;
    while (std::getline(parts, item, separator))
        if (!item.empty()) items.push_back(item);
    return items;
}

Range ParseRange(const LiveParams& p, const std::string& key, Range fallback) {
    if (!p.Has(key)) return fallback;
    auto parts = Items(p.Text(key, ""), ':');
    if (parts.size() != 2) throw std::runtime_error("'" + key + "' is LOW:HIGH");
    return Range{ParseReal(parts[0]), ParseReal(parts[1])};
}

class Smu : public LiveRegister {
public:
    Smu(const LiveParams& p, int node) : node_(node) {
        const std::string name = p.Text("generation", "");
        generation_ = FindSmuGeneration(name);
        if (!generation_) throw std::runtime_error("smu: unknown generation '" + name + "'");
        AddMailbox("rsmu", generation_->rsmu);
        AddMailbox("mp1", generation_->mp1);
        AddMailbox("hsmp", generation_->hsmp);
        ReadTable(p);
        ReadReadings(p);
        ReadProtocol(p);
    }

    std::vector<uint32_t> Addresses() const override {
        std::set<uint32_t> addresses;
        for (const Mailbox& m : mailboxes_) {
            addresses.insert({m.at.cmd, m.at.rsp});
            for (uint32_t i = 0; i < kArgumentCount; i++) addresses.insert(m.at.args + 4 * i);
        }
        return {addresses.begin(), addresses.end()};
    }

    uint64_t Read(const LiveContext& ctx) override {
        for (Mailbox& m : mailboxes_) {
            if (ctx.address == m.at.rsp) {
                if (m.busyReads > 0) {
                    m.busyReads--;
                    return 0;
                }
                return m.response;
            }
            if (ctx.address == m.at.cmd) return m.command;
        }
        auto it = arguments_.find(static_cast<uint32_t>(ctx.address));
        return it == arguments_.end() ? 0 : it->second;
    }

    bool Write(const LiveContext& ctx, uint64_t value) override {
        const uint32_t v = static_cast<uint32_t>(value);
        for (Mailbox& m : mailboxes_) {
            if (ctx.address == m.at.rsp) {
                m.response = v;
                m.busyReads = 0;
                return true;
            }
            if (ctx.address == m.at.cmd) {
                Run(ctx, m, v);
                return true;
            }
        }
        arguments_[static_cast<uint32_t>(ctx.address)] = v;
        return true;
    }

    // The hottest core now; nothing for an SMU without core readings (no table, or fixed ones).
    std::optional<double> HottestDegrees(const LiveContext& ctx) override {
        if (!MovesReadings()) return std::nullopt;
        std::optional<double> hottest;
        for (size_t k = 0; k < slots_.size(); k++) hottest = std::max(hottest.value_or(-273.0), static_cast<double>(CoreAt(ctx, k).degrees));
        return hottest;
    }

    // The package power (PPT): the SoC's and every core's.
    std::optional<double> PackageWatts(const LiveContext& ctx) override {
        if (!MovesReadings()) return std::nullopt;
        double watts = socWatts_;
        for (size_t k = 0; k < slots_.size(); k++) watts += CoreAt(ctx, k).watts;
        return watts;
    }

    std::optional<double> CoreWatts(const LiveContext& ctx, int cpu) override {
        if (!MovesReadings()) return std::nullopt;
        auto slot = std::find(cpus_.begin(), cpus_.end(), cpu);
        if (slot == cpus_.end()) return std::nullopt;
        return CoreAt(ctx, static_cast<size_t>(slot - cpus_.begin())).watts;
    }

    bool CoversCpu(int cpu) const override {
        return MovesReadings() && std::find(cpus_.begin(), cpus_.end(), cpu) != cpus_.end();
    }

private:
    bool MovesReadings() const { return generation_->table.poll != 0 && !fixedTables_ && !slots_.empty(); }

    // The readings of core slot k (of slots_) now: power, voltage and temperature move with
    // the load of the slot's processor and along slow waves of their own.
    PmCoreReading CoreAt(const LiveContext& ctx, size_t k) const {
        const int cpu = cpus_[k];
        const double load =
            cpu < static_cast<int>(ctx.machine.cpus.size()) ? ctx.machine.cpus[static_cast<size_t>(cpu)].load.Load() / 100.0 : 0;
        PmCoreReading core;
        core.watts = static_cast<float>(MovingValue(watts_.low, watts_.high, load, ctx.nowNs, 7, k * 0.13 + node_ * 0.3));
        core.volts = static_cast<float>(MovingValue(volts_.low, volts_.high, load, ctx.nowNs, 11, k * 0.07));
        core.degrees = static_cast<float>(MovingValue(degrees_.low, degrees_.high, load, ctx.nowNs, 23, k * 0.11));
        return core;
    }

    void AddMailbox(const std::string& name, const std::optional<SmuMailboxAddresses>& at) {
        if (!at) return;
        Mailbox m;
        m.name = name;
        m.at = *at;
        mailboxes_.push_back(m);
    }

    bool HasMailbox(const std::string& name) const {
        for (const Mailbox& m : mailboxes_)
            if (m.name == name) return true;
        return false;
    }

    // "rsmu:0x05": a mailbox of this SMU and a message id.
    MessageKey ParseMessage(const std::string& mailbox, const std::string& message) const {
        if (!HasMailbox(mailbox)) throw std::runtime_error("smu: no mailbox '" + mailbox + "' on this generation");
        return {mailbox, static_cast<uint32_t>(ParseInteger(message))};
    }

    void ReadTable(const LiveParams& p) {
        const SmuTableMessages& t = generation_->table;
        if (t.poll == 0) return;
        version_ = static_cast<uint32_t>(p.Integer("version", 0));
        base_[0] = p.Integer("table-base", 0);
        base_[1] = p.Integer("table2-base", base_[0] + kDefaultTable2Distance);
        layouts_[version_] = LayoutOf(p, version_);
        fixedTables_ = p.Integer("fixed-tables", 0) != 0;
        if (p.Has("next-version")) {
            nextVersion_ = static_cast<uint32_t>(p.Integer("next-version", 0));
            nextVersionAfter_ = p.Integer("next-version-after", 1);
            layouts_[*nextVersion_] = LayoutOf(p, *nextVersion_);
        }
        for (uint64_t slot : ParseList(p.Text("slots", ""))) slots_.push_back(static_cast<uint32_t>(slot));
        if (p.Has("cpus")) {
            for (uint64_t cpu : ParseList(p.Text("cpus", ""))) cpus_.push_back(static_cast<int>(cpu));
            if (cpus_.size() != slots_.size()) throw std::runtime_error("smu: one cpu per slot");
        } else {
            for (size_t i = 0; i < slots_.size(); i++) cpus_.push_back(static_cast<int>(i));
        }
    }

    PmTableLayout LayoutOf(const LiveParams& p, uint32_t version) const {
        std::optional<PmTableLayout> layout = FindPmTableLayout(generation_->name, version);
        if (!layout && !p.Has("size")) throw std::runtime_error("smu: no table size known for this version; give size=");
        PmTableLayout l = layout.value_or(PmTableLayout{});
        l.size = static_cast<uint32_t>(p.Integer("size", l.size));
        l.coresAt = static_cast<uint32_t>(p.Integer("cores-at", l.coresAt));
        l.coreSlots = static_cast<uint32_t>(p.Integer("core-slots", l.coreSlots));
        return l;
    }

    void ReadReadings(const LiveParams& p) {
        watts_ = ParseRange(p, "core-watts", {0.3, 9.0});
        volts_ = ParseRange(p, "core-volts", {0.85, 1.35});
        degrees_ = ParseRange(p, "core-temp", {36.0, 78.0});
        socWatts_ = p.Number("soc-watts", 12);
        package_.pptLimit = static_cast<float>(p.Number("ppt", 142));
        package_.tdcLimit = static_cast<float>(p.Number("tdc", 95));
        package_.thermalLimit = static_cast<float>(p.Number("tjmax", 95));
    }

    void ReadProtocol(const LiveParams& p) {
        busyReadsAfterCommand_ = p.Integer("busy-reads", 1);
        for (Mailbox& m : mailboxes_) m.response = static_cast<uint32_t>(p.Integer("response", kResponseDone));
        for (const std::string& item : Items(p.Text("silent", ""), ',')) {
            auto parts = Items(item, ':');
            if (parts.size() == 1) {
                if (!HasMailbox(parts[0])) throw std::runtime_error("smu: no mailbox '" + parts[0] + "'");
                silentMailboxes_.insert(parts[0]);
            } else {
                silentMessages_.insert(ParseMessage(parts[0], parts[1]));
            }
        }
        for (const std::string& item : Items(p.Text("fd", ""), ',')) {
            auto parts = Items(item, ':');
            size_t star = parts.size() == 2 ? parts[1].find('*') : std::string::npos;
            if (star == std::string::npos) throw std::runtime_error("smu: fd items are MAILBOX:MESSAGE*COUNT");
            prerequisiteFaults_[ParseMessage(parts[0], parts[1].substr(0, star))] = ParseInteger(parts[1].substr(star + 1));
        }
        for (const std::string& item : Items(p.Text("refuse", ""), ',')) {
            auto parts = Items(item, ':');
            if (parts.size() != 3) throw std::runtime_error("smu: refuse items are MAILBOX:MESSAGE:CODE");
            refusals_[ParseMessage(parts[0], parts[1])] = static_cast<uint32_t>(ParseInteger(parts[2]));
        }
        static const std::set<std::string> keys = {
            "generation", "version", "table-base", "table2-base", "next-version", "next-version-after", "size",
            "cores-at", "core-slots", "slots", "cpus", "core-watts", "core-volts", "core-temp", "soc-watts", "ppt",
            "tdc", "tjmax", "busy-reads", "response", "silent", "fd", "refuse", "fixed-tables"};
        for (const auto& [key, value] : p.All()) {
            size_t colon = key.find(':');
            if (colon == std::string::npos) {
                if (!keys.count(key)) throw std::runtime_error("smu: unknown key '" + key + "'");
                continue;
            }
            MessageKey message = ParseMessage(key.substr(0, colon), key.substr(colon + 1));
            std::vector<uint32_t> reply;
            for (const std::string& word : Items(value, ','))
                reply.push_back(static_cast<uint32_t>(ParseInteger(word)));
            if (reply.size() > kArgumentCount) throw std::runtime_error("smu: a reply has at most six arguments");
            replies_[message] = reply;
        }
    }

    void Run(const LiveContext& ctx, Mailbox& m, uint32_t message) {
        m.command = message;
        if (silentMailboxes_.count(m.name) || silentMessages_.count({m.name, message})) return;
        Arguments args;
        for (uint32_t i = 0; i < kArgumentCount; i++) args[i] = arguments_[m.at.args + 4 * i];
        m.response = Execute(ctx, m, message, args);
        for (uint32_t i = 0; i < kArgumentCount; i++) arguments_[m.at.args + 4 * i] = args[i];
        m.busyReads = busyReadsAfterCommand_;
    }

    uint32_t Execute(const LiveContext& ctx, const Mailbox& m, uint32_t message, Arguments& args) {
        const MessageKey key{m.name, message};
        auto fault = prerequisiteFaults_.find(key);
        if (fault != prerequisiteFaults_.end() && fault->second > 0) {
            fault->second--;
            return kResponsePrerequisite;
        }
        auto refusal = refusals_.find(key);
        if (refusal != refusals_.end()) return refusal->second;
        if (m.name == "rsmu") {
            if (std::optional<uint32_t> response = TableMessage(ctx, message, args)) return *response;
        }
        if (message == kTestMessage) {
            args[0]++;
            return kResponseDone;
        }
        auto reply = replies_.find(key);
        if (reply == replies_.end()) return kResponseUnknown;
        std::copy(reply->second.begin(), reply->second.end(), args.begin());
        return kResponseDone;
    }

    // Which table args[0] names: the second one only where the generation has two.
    int TableOf(uint32_t argument) const {
        const SmuTableMessages& t = generation_->table;
        return t.table2Arg != 0 && argument == t.table2Arg ? 1 : 0;
    }

    std::optional<uint32_t> TableMessage(const LiveContext& ctx, uint32_t message, Arguments& args) {
        const SmuTableMessages& t = generation_->table;
        if (t.poll == 0) return std::nullopt;
        if (message == t.version && t.version != 0) {
            args[0] = version_;
        } else if (message == t.base && t.base != 0) {
            args[0] = static_cast<uint32_t>(base_[0]);
            args[1] = static_cast<uint32_t>(base_[0] >> 32);
        } else if (message == t.baseHigh && t.baseHigh != 0) {
            args[0] = static_cast<uint32_t>(base_[TableOf(args[0])] >> 32);
        } else if (message == t.baseLow && t.baseLow != 0) {
            args[0] = static_cast<uint32_t>(base_[TableOf(args[0])]);
        } else if (message == t.poll) {
            return Poll(ctx, TableOf(args[0])) ? kResponseDone : kResponseFailed;
        } else {
            return std::nullopt;
        }
        return kResponseDone;
    }

    // Writes a fresh table at the table's base; false when no memory is there.
    bool Poll(const LiveContext& ctx, int table) {
        polls_++;
        if (nextVersion_ && polls_ > nextVersionAfter_) version_ = *nextVersion_;
        const PmTableLayout& layout = layouts_.at(version_);
        uint32_t size = table == 0 ? layout.size : layout.table2Size;
        if (size == 0) return true;
        uint8_t* to = ctx.machine.RamAt(base_[table], size);
        if (!to) return false;
        if (fixedTables_) return true;
        std::map<uint32_t, PmCoreReading> cores;
        PmPackageReading package = package_;
        package.ppt = static_cast<float>(socWatts_);
        package.hottest = static_cast<float>(degrees_.low);
        for (size_t k = 0; k < slots_.size(); k++) {
            const PmCoreReading core = CoreAt(ctx, k);
            cores[slots_[k]] = core;
            package.ppt += core.watts;
            package.tdc += core.watts / core.volts;
            package.hottest = std::max(package.hottest, core.degrees);
        }
        if (table == 0) {
            WritePmTable(to, size, layout, package, cores);
        } else {
            WritePmTable(to, size, PmTableLayout{size, 0, 0, 0}, package, {});
        }
        return true;
    }

    int node_;
    const SmuGeneration* generation_ = nullptr;
    std::vector<Mailbox> mailboxes_;
    std::map<uint32_t, uint32_t> arguments_;

    uint32_t version_ = 0;
    std::optional<uint32_t> nextVersion_;
    uint64_t nextVersionAfter_ = 0;
    uint64_t polls_ = 0;
    uint64_t base_[2] = {0, 0};
    bool fixedTables_ = false;  // the tables are what memory holds: the poll writes nothing
    std::map<uint32_t, PmTableLayout> layouts_;
    std::vector<uint32_t> slots_;
    std::vector<int> cpus_;
    Range watts_, volts_, degrees_;
    double socWatts_ = 0;
    PmPackageReading package_;

    uint64_t busyReadsAfterCommand_ = 1;
    std::set<std::string> silentMailboxes_;
    std::set<MessageKey> silentMessages_;
    std::map<MessageKey, uint64_t> prerequisiteFaults_;
    std::map<MessageKey, uint32_t> refusals_;
    std::map<MessageKey, std::vector<uint32_t>> replies_;
};

const bool registered = RegisterLiveKind("smu", [](const LiveParams& p, int node) {
    return std::make_unique<Smu>(p, node);
});

}  // namespace

}  // namespace sim
