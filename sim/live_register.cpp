/*
 * Holds the base behaviour of live registers, the parsing of their description parameters, a
 * registry from kind name to factory, and the plain time counter. Each kind's file fills the
 * registry from a static initialiser. CreateLiveRegister looks the kind up, rejects parameters
 * that no kind can accept, and then calls the kind's factory for one processor.
 * LiveRegister::Value returns a pinned override in place of Read, while CounterRegister overrides
 * by moving its offset, so it keeps counting from the new value.
 */
#include "sim/live_register.h"

#include "sim/description_words.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace sim {

// The base refuses every write, so a kind stays read-only unless it overrides this.
bool LiveRegister::Write(const LiveContext&, uint64_t) { return false; }

void LiveRegister::Override(const LiveContext&, uint64_t value) { pinned_ = value; }

// Once the base Override has pinned a value, Read is no longer consulted here.
uint64_t LiveRegister::Value(const LiveContext& ctx) { return pinned_ ? *pinned_ : Read(ctx); }

LiveParams::LiveParams(std::map<std::string, std::string> values) : values_(std::move(values)) {}

bool LiveParams::Has(const std::string& key) const { return values_.count(key) != 0; }

double LiveParams::Number(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string& text = it->second;
    char* end = nullptr;
    // Hex applies only with a 0x or 0X prefix ("0x1F" gives 31.0); anything else goes to strtod,
    // which accepts text such as "3.8e9".
    double value = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0
                       ? static_cast<double>(std::strtoull(text.c_str(), &end, 16))
                       : std::strtod(text.c_str(), &end);
    // Empty text, or characters left over after the number, throw an error naming the key.
    if (text.empty() || end == nullptr || *end != '\0')
        throw std::runtime_error("'" + key + "' is not a number: " + text);
    return value;
}

uint64_t LiveParams::Integer(const std::string& key, uint64_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-zero octal ("010" gives 8); text such as "1.5"
    // throws because the '.' is left unparsed.
    uint64_t value = std::strtoull(it->second.c_str(), &end, 0);
    if (it->second.empty() || *end != '\0')
        throw std::runtime_error("'" + key + "' is not an integer: " + it->second);
    return value;
}

std::string LiveParams::Text(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

namespace {

std::map<std::string, LiveFactory>& Kinds() {
    // This is a function-local static, so registrations made from other files' static initialisers
    // find it constructed whatever the initialisation order.
    static std::map<std::string, LiveFactory> kinds;
    return kinds;
}

}  // namespace

bool RegisterLiveKind(const std::string& name, LiveFactory factory) {
    // Registering the same name twice replaces the earlier factory.
    Kinds()[name] = std::move(factory);
    return true;
}

bool IsLiveKind(const std::string& name) { return Kinds().count(name) != 0; }

namespace {

// Parameters no machine can have, whatever the kind: negative power, current or temperature
// limits, a rate that does not run, a range whose low end lies above its high end.
void RejectImpossible(const LiveParams& params) {
    static const char* const kNotNegative[] = {"watts", "load-watts", "soc-watts", "ppt", "tdc", "tjmax", "period"};
    for (const char* key : kNotNegative) {
        if (params.Has(key) && params.Number(key, 0) < 0)
            throw std::runtime_error(std::string("'") + key + "' must not be negative: " + params.Text(key, ""));
    }
    // Written as !(hz > 0), the check also rejects a NaN rate.
    if (params.Has("hz") && !(params.Number("hz", 0) > 0))
        throw std::runtime_error("'hz' must be above 0: " + params.Text("hz", ""));
    if (params.Has("min") && params.Has("max") && params.Number("min", 0) > params.Number("max", 0))
        throw std::runtime_error("'min' " + params.Text("min", "") + " lies above 'max' " + params.Text("max", ""));
    // LOW:HIGH ranges; power and voltage are never negative.
    static const std::pair<const char*, bool> kRanges[] = {{"core-watts", true}, {"core-volts", true}, {"core-temp", false}};
    for (const auto& [key, positive] : kRanges) {
        if (!params.Has(key)) continue;
        const std::string text = params.Text(key, "");
        const size_t colon = text.find(':');
        if (colon == std::string::npos) continue;  // the kind reports its own format
        const double low = ParseReal(text.substr(0, colon)), high = ParseReal(text.substr(colon + 1));
        // For example, core-temp=80:40 is rejected, while core-temp=-10:40 passes because
        // temperatures may be negative.
        if (low > high) throw std::runtime_error(std::string("'") + key + "' runs from above its end: " + text);
        if (positive && low < 0) throw std::runtime_error(std::string("'") + key + "' must not be negative: " + text);
    }
}

}  // namespace

std::unique_ptr<LiveRegister> CreateLiveRegister(const std::string& kind, const LiveParams& params, int cpu) {
    auto it = Kinds().find(kind);
    // An unknown kind is reported before any parameter is checked; the factory runs only after
    // both checks pass.
    if (it == Kinds().end()) throw std::runtime_error("unknown live kind '" + kind + "'");
    RejectImpossible(params);
    return it->second(params, cpu);
}

// A width of 0, or above 64, becomes 64.
CounterRegister::CounterRegister(double hz, unsigned bits, uint64_t start)
    : hz_(hz), bits_(bits == 0 || bits > 64 ? 64 : bits), offset_(start) {}

// For example, 48 bits give 0xFFFFFFFFFFFF.
uint64_t CounterRegister::Mask() const { return bits_ >= 64 ? ~0ull : (1ull << bits_) - 1; }

uint64_t CounterRegister::RawCounts(const LiveContext& ctx) const {
    // Whole nanoseconds times the rate, without losing counts to rounding over long runs.
    unsigned __int128 counts = static_cast<unsigned __int128>(ctx.nowNs) *
                               static_cast<unsigned __int128>(std::llround(hz_ * 1000.0));
    return static_cast<uint64_t>(counts / 1000000000000ull);
}

// The offset is added before the mask, so the counter wraps at its width.
uint64_t CounterRegister::Read(const LiveContext& ctx) { return (RawCounts(ctx) + offset_) & Mask(); }

bool CounterRegister::Write(const LiveContext& ctx, uint64_t value) {
    Override(ctx, value);
    return true;
}

// The subtraction wraps, so the next Read returns value and counts on from it. Example: raw 1000
// and value 50 give offset 2^64 − 950; at raw 1010 the counter reads 60.
void CounterRegister::Override(const LiveContext& ctx, uint64_t value) { offset_ = value - RawCounts(ctx); }

}  // namespace sim
