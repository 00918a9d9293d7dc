// AMD nodes: their SMN blocks, their SMUs with the mailbox replies of the dump, and the memory
// that holds their PM tables. A package lists its nodes one after the other: a node's SMN
// blocks ascend, and its mailbox replies begin with the RSMU message 0x02, so a block that
// does not ascend and every RSMU 0x02 reply begin the next node. The k-th node of the dump is
// the k-th node the data fabric names (node k without a data fabric).
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "sim/replay/machine_lines.h"
#include "sim/replay/machine_sections.h"
#include "sim/smu_firmware.h"

namespace replay {

namespace {

constexpr uint32_t kLeafFeatures = 0x1, kLeafExtendedFeatures = 0x80000001;
// Shifting EBX right by 28 keeps bits 31..28, so a package type ranges from 0 to 15.
constexpr unsigned kPackageTypeShift = 28;
// Clears the low four bits of the signature, e.g. 0x00A20F12 becomes 0x00A20F10, the form the
// rules below hold.
constexpr uint32_t kSteppingMask = ~0xFu;
constexpr uint32_t kFirstNodeMessage = 0x02;  // every node's list of replies starts with it
constexpr uint32_t kTestMessage = 0x01;       // answered by every SMU itself
// Written as the refusal code for each message whose reply came back all zeros.
constexpr uint32_t kUnknownMessage = 0xFE;
// SMN output puts 16 bytes, four dwords, on each line.
constexpr size_t kRowBytes = 16;
// PM table memory is written eight floats, 32 bytes, per bytes line.
constexpr size_t kEntriesPerLine = 8;
// Where a table goes when the dump does not show its base: above the converted machine's
// firmware tables, one 64 KiB window per node.
constexpr uint64_t kDefaultTableBase = 0xD0000000, kDefaultTableStride = 0x10000, kTable2Distance = 0x1000;
// The highest address 52 physical address bits reach; table bases above it are replaced by their
// defaults.
constexpr uint64_t kMostPhysicalAddress = (uint64_t{1} << 52) - 1;

// A rule with this package type matches every package type.
constexpr int kAnyPackageType = -1;
// Because the first match wins, a rule with a specific package type must come before an any-type
// rule with the same signature, e.g. 0xA70F50 with type 0 is phoenix and with any other type
// hawk-point.
struct GenerationRule {
    uint32_t signature;  // CPUID 1 EAX without the stepping
    int packageType;     // CPUID 8000_0001h EBX bits 31..28, or any
    const char* generation;
};
// The SMU generation of a processor, as the mailbox library tells them apart (first match).
constexpr GenerationRule kGenerations[] = {
    {0x800F00, 2, "summit-ridge"},    {0x800F00, 4, "naples"},          {0x800F00, 7, "whitehaven"},
    {0x800F10, 2, "summit-ridge"},    {0x800F10, 4, "naples"},          {0x800F10, 7, "whitehaven"},
    {0x800F80, 2, "pinnacle-ridge"},  {0x800F80, 4, "colfax"},          {0x800F80, 7, "colfax"},
    {0x810F10, kAnyPackageType, "raven-ridge"}, {0x810F80, 2, "raven-ridge"}, {0x810F80, kAnyPackageType, "picasso"},
    {0x820F00, kAnyPackageType, "dali"},        {0x830F00, 7, "castle-peak"}, {0x830F00, kAnyPackageType, "rome"},
    {0x830F10, 7, "castle-peak"},     {0x830F10, kAnyPackageType, "rome"},
    {0x850F00, kAnyPackageType, "fireflight"},  {0x860F00, kAnyPackageType, "renoir"},
    {0x860F80, kAnyPackageType, "lucienne"},    {0x870F00, kAnyPackageType, "matisse"},
    {0x870F10, kAnyPackageType, "matisse"},     {0x890F00, kAnyPackageType, "van-gogh"},
    {0x890F10, kAnyPackageType, "van-gogh"},    {0x890F80, kAnyPackageType, "mero"},
    {0x8A0F00, kAnyPackageType, "mendocino"},   {0xA00F10, kAnyPackageType, "milan"},
    {0xA00F80, kAnyPackageType, "chagall"},     {0xA10F00, kAnyPackageType, "genoa"},
    {0xA10F10, kAnyPackageType, "genoa"},       {0xA10F80, kAnyPackageType, "storm-peak"},
    {0xA20F00, kAnyPackageType, "vermeer"},     {0xA20F10, kAnyPackageType, "vermeer"},
    {0xA40F00, kAnyPackageType, "rembrandt"},   {0xA40F40, kAnyPackageType, "rembrandt"},
    {0xA50F00, kAnyPackageType, "cezanne"},     {0xA60F00, kAnyPackageType, "raphael"},
    {0xA60F10, kAnyPackageType, "raphael"},     {0xA70F00, kAnyPackageType, "phoenix"},
    {0xA70F40, kAnyPackageType, "phoenix"},     {0xA70F50, 0, "phoenix"},
    {0xA70F50, kAnyPackageType, "hawk-point"},  {0xA70F80, kAnyPackageType, "phoenix2"},
    {0xA70FC0, kAnyPackageType, "hawk-point-2"}, {0xB20F00, kAnyPackageType, "strix-point"},
    {0xB20F40, kAnyPackageType, "strix-point"}, {0xB30F00, kAnyPackageType, "strix-point"},
    {0xB30F80, kAnyPackageType, "strix-point"}, {0xB40F00, kAnyPackageType, "granite-ridge"},
    {0xB40F40, kAnyPackageType, "granite-ridge"},
};

// Reads one register, chosen by a pointer to member, from the first sub-leaf of a leaf of the
// first dumped thread; a dump without threads, without the leaf or with an empty leaf gives 0.
uint32_t FirstRecordRegister(const RegisterDump& dump, uint32_t leaf, uint32_t DumpCpuidRecord::*reg) {
    const DumpCpuidLeaf* found = dump.cpus.empty() ? nullptr : dump.cpus.front().Leaf(leaf);
    return found != nullptr && !found->records.empty() ? found->records[0].*reg : 0;
}

// EAX 0x00A20F12 and EBX 0x20000000 give signature 0xA20F10 and package type 2; the rules are
// scanned in order, the first match's name goes to sim::FindSmuGeneration, and null comes back
// when no rule matches.
const sim::SmuGeneration* GenerationOf(const RegisterDump& dump) {
    const uint32_t signature = FirstRecordRegister(dump, kLeafFeatures, &DumpCpuidRecord::eax) & kSteppingMask;
    const int packageType =
        static_cast<int>(FirstRecordRegister(dump, kLeafExtendedFeatures, &DumpCpuidRecord::ebx) >> kPackageTypeShift);
    for (const GenerationRule& rule : kGenerations) {
        if (rule.signature == signature && (rule.packageType == kAnyPackageType || rule.packageType == packageType))
            return sim::FindSmuGeneration(rule.generation);
    }
    return nullptr;
}

// The node numbers in the order the program lists them.
class NodeOrder {
public:
    // NodesByRootBus maps root bus to node number; the set drops duplicates and sorts, so nodes_
    // holds each distinct node once, ascending.
    explicit NodeOrder(const RegisterDump& dump) : byBus_(NodesByRootBus(dump)) {
        std::set<uint32_t> nodes;
        for (const auto& [bus, node] : byBus_) nodes.insert(node);
        nodes_.assign(nodes.begin(), nodes.end());
    }
    // Past the known nodes, or when none are known, the index itself is the node number, e.g. with
    // nodes {0, 4} Kth(1) is 4 and Kth(2) is 2.
    uint32_t Kth(size_t k) const { return k < nodes_.size() ? nodes_[k] : static_cast<uint32_t>(k); }
    // A bus that no root bus entry names falls back to node 0.
    uint32_t OfBus(uint32_t bus) const {
        auto it = byBus_.find(bus);
        return it == byBus_.end() ? 0 : it->second;
    }

private:
    std::map<uint32_t, uint32_t> byBus_;
    std::vector<uint32_t> nodes_;
};

// Writes one line per 16-byte row, its dwords in hex after the node and the row's SMN address,
// skipping rows whose dwords are all zero; a dump without SMN blocks writes nothing.
void WriteSmn(std::ostream& out, const RegisterDump& dump, const NodeOrder& nodes) {
    if (dump.smn.empty()) return;
    out << "\n# SMN blocks as dumped, on the node each was read from (rows of zeros left out: SMN\n"
           "# registers nobody describes read 0).\n";
    size_t node = 0;
    for (size_t i = 0; i < dump.smn.size(); ++i) {
        const DumpSmnBlock& block = dump.smn[i];
        // A base not above the previous block's base starts the next node: bases 0x100, 0x200,
        // 0x100 put the third block on node index 1.
        if (i > 0 && block.base <= dump.smn[i - 1].base) ++node;
        out << "# read through PCI " << Hex(block.vendorId, 4) << ':' << Hex(block.deviceId, 4) << '\n';
        for (size_t at = 0; at < block.bytes.size(); at += kRowBytes) {
            std::string row;
            bool zero = true;
            // Steps one dword at a time and stops at the end of the block, so a short last row
            // holds fewer dwords.
            for (size_t b = at; b < at + kRowBytes && b < block.bytes.size(); b += 4) {
                row += ' ' + Hex(DwordAt(block.bytes, b), 8);
                zero = zero && DwordAt(block.bytes, b) == 0;
            }
            // Kth turns the dump's node index into the data fabric's node number; the address is
            // the block base plus the row offset.
            if (!zero) out << "node " << nodes.Kth(node) << " smn " << Hex(block.base + at, 8) << row << '\n';
        }
    }
}

// Matches the reply's command, response and argument addresses against each mailbox the generation
// has, in the order rsmu, mp1, hsmp; null when no mailbox matches all three.
const char* MailboxOf(const sim::SmuGeneration& g, const DumpMailboxRecord& r) {
    const std::pair<const char*, const std::optional<sim::SmuMailboxAddresses>*> boxes[] = {
        {"rsmu", &g.rsmu}, {"mp1", &g.mp1}, {"hsmp", &g.hsmp}};
    for (const auto& [name, at] : boxes) {
        if (*at && (*at)->cmd == r.cmd && (*at)->rsp == r.rsp && (*at)->args == r.args) return name;
    }
    return nullptr;
}

// Messages the SMU answers itself: the test message, and the PM-table messages where the
// generation has a table.
bool IsBuiltIn(const sim::SmuGeneration& g, const std::string& mailbox, uint32_t message) {
    if (message == kTestMessage) return true;
    const sim::SmuTableMessages& t = g.table;
    // Table messages count only on the RSMU mailbox, and only for a generation with a poll
    // message.
    if (mailbox != "rsmu" || t.poll == 0) return false;
    // A zero id means the generation lacks that message, so zero is never treated as a match.
    for (const uint32_t id : {t.version, t.base, t.baseHigh, t.baseLow, t.poll}) {
        if (id != 0 && id == message) return true;
    }
    return false;
}

// What WriteSmus gathers for one node: pointers into the dump's replies in report order, and its
// PM tables by index 0 and 1; the pointers are valid only while the dump lives.
struct NodeSmu {
    std::vector<const DumpMailboxRecord*> records;
    const DumpPmTable* tables[2] = {nullptr, nullptr};
};

// The table bases the replies show: one message with the 64-bit base, or the high and low
// dwords in two messages whose first argument names the table.
void FindBases(const sim::SmuGeneration& g, const NodeSmu& smu, uint64_t base[2], bool found[2]) {
    const sim::SmuTableMessages& t = g.table;
    for (const DumpMailboxRecord* r : smu.records) {
        // Only RSMU replies carry table bases.
        if (MailboxOf(g, *r) != std::string("rsmu")) continue;
        if (t.base != 0 && r->message == t.base) {
            // output[1] is the high dword and output[0] the low, so 0x1 and 0xFF000000 give
            // 0x1FF000000; this message sets table 0 only.
            base[0] = uint64_t{r->output[1]} << 32 | r->output[0];
            found[0] = true;
            continue;
        }
        // A nonzero table2Arg in the first input word sends the high or low dword to table 1; any
        // other reply goes to table 0.
        const int table = t.table2Arg != 0 && r->input[0] == t.table2Arg ? 1 : 0;
        if (t.baseHigh != 0 && r->message == t.baseHigh) {
            // Keeps the low dword already there, so high and low replies may come in either order,
            // and when only one arrives the other half of the default base stays.
            base[table] = (base[table] & 0xFFFFFFFF) | uint64_t{r->output[0]} << 32;
            found[table] = true;
        } else if (t.baseLow != 0 && r->message == t.baseLow) {
            base[table] = (base[table] & ~uint64_t{0xFFFFFFFF}) | r->output[0];
            found[table] = true;
        }
    }
}

// Prints up to eight entries starting at from as raw float bits, byte by byte from the lowest, so
// 1.0f (0x3F800000) prints as 0000803F.
std::string Floats(const std::vector<float>& entries, size_t from) {
    std::string text;
    for (size_t i = from; i < from + kEntriesPerLine && i < entries.size(); ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &entries[i], sizeof bits);
        // Twelve bytes hold the space, eight hex digits and the terminator.
        char word[12];
        std::snprintf(word, sizeof word, " %02X%02X%02X%02X", bits & 0xFF, bits >> 8 & 0xFF, bits >> 16 & 0xFF, bits >> 24);
        text += word;
    }
    return text;
}

// Compares bits, not values, so a -0.0f entry counts as nonzero and its line is kept.
bool AllZero(const std::vector<float>& entries, size_t from) {
    for (size_t i = from; i < from + kEntriesPerLine && i < entries.size(); ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &entries[i], sizeof bits);
        if (bits != 0) return false;
    }
    return true;
}

// Declares four bytes per entry at base, then writes each group of eight entries that is not all
// zero bits at base plus four bytes per entry before it; 100 entries give size 0x190 and at most
// 13 bytes lines.
void WriteTableMemory(std::ostream& out, const DumpPmTable& table, uint64_t base) {
    out << "memory " << Hex(base) << ' ' << Hex(table.entries.size() * 4) << "  # PM table " << table.index
        << ", version " << Hex(table.version) << '\n';
    for (size_t i = 0; i < table.entries.size(); i += kEntriesPerLine) {
        if (!AllZero(table.entries, i)) out << "bytes " << Hex(base + i * 4) << Floats(table.entries, i) << '\n';
    }
}

// Builds one continued smu line for the node: the generation, a key per first reply of each
// mailbox and message the SMU does not answer itself, a refuse list, and, where the generation has
// a PM table, its version, bases and size.
void WriteSmu(std::ostream& out, const sim::SmuGeneration& g, uint32_t node, const NodeSmu& smu) {
    std::string keys = std::string("generation=") + g.name;
    std::string refusals;
    std::set<std::string> answered;
    for (const DumpMailboxRecord* r : smu.records) {
        const char* mailbox = MailboxOf(g, *r);
        if (mailbox == nullptr) {
            out << "# The reply at dump line " << r->line << " came from a mailbox " << g.name << " does not have.\n";
            continue;
        }
        const std::string key = std::string(mailbox) + ':' + Hex(r->message, 2);
        // Built-in messages are skipped and only the first reply per mailbox and message is kept;
        // later replies with the same key are dropped even when their outputs differ.
        if (IsBuiltIn(g, mailbox, r->message) || !answered.insert(key).second) continue;
        bool zero = true;
        size_t last = 0;  // the reply up to the last word the SMU changed
        for (size_t i = 0; i < 6; ++i) {
            zero = zero && r->output[i] == 0;
            // last ends at the highest word whose output differs from its input, and stays 0 when
            // all match; input 5,0,0 and output 7,3,0 give last 1, so words 0 and 1 are written.
            if (r->output[i] != r->input[i]) last = i;
        }
        if (zero) {
            // A failed exchange leaves zeros; an SMU that does not know the message fails it.
            refusals += (refusals.empty() ? "" : ",") + key + ':' + Hex(kUnknownMessage, 2);
            continue;
        }
        keys += " \\\n    " + key + '=';
        for (size_t i = 0; i <= last; ++i) keys += (i > 0 ? "," : "") + Hex(r->output[i], 8);
    }
    if (!refusals.empty()) keys += " \\\n    refuse=" + refusals;
    if (g.table.poll != 0) {
        // Default bases are 0xD0000000 plus 0x10000 per node number, e.g. node 2 gets 0xD0020000;
        // FindBases replaces them with what the replies show.
        uint64_t base[2] = {kDefaultTableBase + node * kDefaultTableStride, 0};
        bool found[2] = {false, false};
        FindBases(g, smu, base, found);
        // Without a reply of its own, table 1 sits 0x1000 above table 0, e.g. 0xD0021000.
        if (!found[1]) base[1] = base[0] + kTable2Distance;
        for (uint64_t& at : base) {
            // No processor addresses memory there (a damaged reply): the default place instead.
            if (at > kMostPhysicalAddress) at = kDefaultTableBase + node * kDefaultTableStride + (&at - base) * kTable2Distance;
        }
        // A dumped table 0 supplies the version; a version reply is used only when none was
        // dumped, and the last such RSMU reply counts.
        uint32_t version = smu.tables[0] != nullptr ? smu.tables[0]->version : 0;
        for (const DumpMailboxRecord* r : smu.records) {
            if (g.table.version != 0 && r->message == g.table.version && MailboxOf(g, *r) == std::string("rsmu") &&
                smu.tables[0] == nullptr)
                version = r->output[0];
        }
        // Size is four bytes per entry of table 0, or zero when no table 0 was dumped.
        const size_t size = smu.tables[0] != nullptr ? smu.tables[0]->entries.size() * 4 : 0;
        keys += " \\\n    version=" + Hex(version) + " table-base=" + Hex(base[0]) + " table2-base=" + Hex(base[1]) +
                " size=" + std::to_string(size) + " fixed-tables=1";
        // Memory lines for each dumped table go out before the node's smu line.
        for (int i = 0; i < 2; ++i) {
            if (smu.tables[i] != nullptr) WriteTableMemory(out, *smu.tables[i], base[i]);
        }
    }
    out << "node " << node << " smu " << keys << '\n';
}

// Writes nothing when the dump holds neither replies nor tables, and only a note when the first
// thread's CPUID names no known generation.
void WriteSmus(std::ostream& out, const RegisterDump& dump, const NodeOrder& nodes) {
    if (dump.mailboxes.empty() && dump.pmTables.empty()) return;
    const sim::SmuGeneration* g = GenerationOf(dump);
    if (g == nullptr) {
        out << "\n# The dump holds SMU replies, but no SMU generation is known for this processor.\n";
        return;
    }
    std::map<uint32_t, NodeSmu> smus;
    size_t k = 0;
    for (size_t i = 0; i < dump.mailboxes.size(); ++i) {
        const DumpMailboxRecord& r = dump.mailboxes[i];
        // Each RSMU 0x02 reply after the first starts the next node's list: replies 0x02, 0x05,
        // 0x02 put the third on Kth(1).
        if (i > 0 && r.message == kFirstNodeMessage && MailboxOf(*g, r) == std::string("rsmu")) ++k;
        smus[nodes.Kth(k)].records.push_back(&r);
    }
    for (const DumpPmTable& table : dump.pmTables) {
        // Tables find their node by bus, not by order; indexes above 1 are dropped, and a later
        // table with the same node and index replaces an earlier one.
        if (table.index < 2) smus[nodes.OfBus(table.bus)].tables[table.index] = &table;
    }
    out << "\n# The SMU of each node: the replies of the dump (messages it failed, refused), and its PM\n"
           "# tables as dumped, which its polls leave as they are (fixed-tables).\n";
    // smus is a map, so nodes print by ascending number, not in report order.
    for (const auto& [node, smu] : smus) WriteSmu(out, *g, node, smu);
}

}  // namespace

// Builds the node order once so SMN lines and SMU lines number nodes the same way; SMN lines come
// first.
void WriteSmuLines(std::ostream& out, const RegisterDump& dump) {
    const NodeOrder nodes(dump);
    WriteSmn(out, dump, nodes);
    WriteSmus(out, dump, nodes);
}

}  // namespace replay
