// Registers whose value moves with the simulated clock (counters, energy, thermal readouts,
// mailboxes). Each kind of behaviour is registered by name from its own file; a machine
// description names the kind and its parameters:  msr 0x611 live energy watts=35
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class Machine;

// What a live register sees when it is read or written.
struct LiveContext {
    Machine& machine;  // a device may change the machine (an SMU writes tables into memory)
    int cpu;           // the simulated processor the access answers for
    uint64_t nowNs;    // simulated time since the machine was loaded
    uint64_t address = 0;  // the register accessed (an MSR index, an SMN or physical address)
};

class LiveRegister {
public:
    virtual ~LiveRegister() = default;
    // The register's value at ctx.nowNs.
    virtual uint64_t Read(const LiveContext& ctx) = 0;
    // A write; false refuses it, as a read-only register would.
    virtual bool Write(const LiveContext& ctx, uint64_t value);
    // Makes the register read value now. Counters go on counting from there; the default
    // pins the value until the next write.
    virtual void Override(const LiveContext& ctx, uint64_t value);

    // Read with an override applied.
    uint64_t Value(const LiveContext& ctx);

    // The addresses a device with several registers answers at (an SMU's mailboxes); empty
    // for a register that answers only where its description line puts it.
    virtual std::vector<uint32_t> Addresses() const { return {}; }

    // What a register of a node's SMN space tells the registers derived from it
    // (sim/node_figures.h): the hottest temperature it reads now (a CCD sensor, an SMU's
    // cores), and for an SMU the power its package draws (SoC and cores), the power of the
    // core whose slot follows the processor, and whether one of its slots does. Nothing for
    // the other registers.
    virtual std::optional<double> HottestDegrees(const LiveContext&) { return std::nullopt; }
    virtual std::optional<double> PackageWatts(const LiveContext&) { return std::nullopt; }
    virtual std::optional<double> CoreWatts(const LiveContext&, int) { return std::nullopt; }
    virtual bool CoversCpu(int) const { return false; }

protected:
    std::optional<uint64_t> pinned_;
};

// Parameters of a live register: the key=value words of its description line.
class LiveParams {
public:
    explicit LiveParams(std::map<std::string, std::string> values = {});
    bool Has(const std::string& key) const;
    // Numbers in decimal, 0x hex or floating point; throws std::runtime_error naming the key
    // when the text is not a number.
    double Number(const std::string& key, double fallback) const;
    uint64_t Integer(const std::string& key, uint64_t fallback) const;
    std::string Text(const std::string& key, const std::string& fallback) const;
    const std::map<std::string, std::string>& All() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};

// Creates one register for one processor; throws std::runtime_error for bad parameters.
using LiveFactory = std::function<std::unique_ptr<LiveRegister>(const LiveParams& params, int cpu)>;

// Registers a kind under its name (from a static initialiser of the kind's own file).
// Returns true so that the call can initialise a namespace-scope constant.
bool RegisterLiveKind(const std::string& name, LiveFactory factory);
// Creates a register of a registered kind; throws std::runtime_error for an unknown kind.
std::unique_ptr<LiveRegister> CreateLiveRegister(const std::string& kind, const LiveParams& params, int cpu);
bool IsLiveKind(const std::string& name);

// A counter that advances with time: counts = start + hz * seconds, wrapped to bits.
// Overriding moves its offset, so it keeps counting from the new value.
class CounterRegister : public LiveRegister {
public:
    CounterRegister(double hz, unsigned bits, uint64_t start);
    uint64_t Read(const LiveContext& ctx) override;
    bool Write(const LiveContext& ctx, uint64_t value) override;
    void Override(const LiveContext& ctx, uint64_t value) override;

protected:
    // Counts since the machine was loaded, before the offset and the wrap.
    virtual uint64_t RawCounts(const LiveContext& ctx) const;
    uint64_t Mask() const;

    double hz_;
    unsigned bits_;
    uint64_t offset_;
};

}  // namespace sim
