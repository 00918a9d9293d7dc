// Thermal registers of the AMD system-management network, moving with the load:
//   "tctl"      the reported temperature (Tctl, SMN 0x59800 on family 17h and later;
//               0xD8200CA4 on family 15h models 60h-7Fh): bits 31:21 in 1/8 degree; with
//               range=1 the register reports the -49 degree range (bit 19 set, 49 degrees
//               added to the reading), as Threadripper and EPYC parts do.
//   "ccd-temp"  a CCD's temperature (SMN 0x59954 + 4 * CCD and the like): bits 10:0 in
//               1/8 degree above -49 degrees, bit 11 = valid.
//               With hottest=1 it reads what the part's firmware reports: the hottest of the
//               node's other sensors (CCD registers, the SMU's cores) plus the part's offset
//               (offset=D, Tctl = Tdie + D); min and max then serve only a node without them.
//   node 0 smn 0x59800 live tctl min=38 max=72 [period=50] [range=0] [cpus=0-7] [hottest=1 offset=0]
//   node 0 smn 0x59954 live ccd-temp min=35 max=70 [period=45] [cpus=0-7]
#include <algorithm>
#include <cmath>

#include "sim/description_words.h"
#include "sim/live_register.h"
#include "sim/moving_value.h"
#include "sim/node_figures.h"

namespace sim {

namespace {

constexpr unsigned kTctlShift = 21;
constexpr uint32_t kTctlRangeSelect = 1u << 19;
constexpr double kRangeOffset = 49.0;
constexpr double kEighths = 8.0;
constexpr uint32_t kCcdTempMask = 0x7FF;
constexpr uint32_t kCcdTempValid = 1u << 11;

class SmnTemperature : public LiveRegister {
public:
    SmnTemperature(const LiveParams& p, int node)
        : min_(p.Number("min", 35)), max_(p.Number("max", 65)), period_(p.Number("period", 50)),
          cpus_(ParseProcessorList(p.Text("cpus", ""))), phase_(node * 0.21) {}

protected:
    double Degrees(const LiveContext& ctx) const {
        return MovingValue(min_, max_, LoadShare(ctx.machine, cpus_), ctx.nowNs, period_, phase_ + ctx.address * 1e-3);
    }

private:
    double min_, max_, period_;
    std::vector<int> cpus_;
    double phase_;
};

class TctlRegister : public SmnTemperature {
public:
    TctlRegister(const LiveParams& p, int node)
        : SmnTemperature(p, node),
          range_(p.Integer("range", 0) != 0),
          hottest_(p.Integer("hottest", 0) != 0),
          offset_(p.Number("offset", 0)),
          node_(static_cast<uint32_t>(node)) {}

    uint64_t Read(const LiveContext& ctx) override {
        std::optional<double> hottest = hottest_ ? HottestOnNode(ctx, node_) : std::nullopt;
        const double degrees = hottest ? *hottest + offset_ : Degrees(ctx);
        double eighths = std::round((degrees + (range_ ? kRangeOffset : 0)) * kEighths);
        uint32_t raw = static_cast<uint32_t>(std::clamp(eighths, 0.0, 2047.0));
        return (raw << kTctlShift) | (range_ ? kTctlRangeSelect : 0);
    }

private:
    bool range_;
    bool hottest_;
    double offset_;
    uint32_t node_;
};

class CcdTemperature : public SmnTemperature {
public:
    using SmnTemperature::SmnTemperature;

    uint64_t Read(const LiveContext& ctx) override {
        double eighths = std::round((Degrees(ctx) + kRangeOffset) * kEighths);
        return (static_cast<uint32_t>(std::clamp(eighths, 0.0, 2047.0)) & kCcdTempMask) | kCcdTempValid;
    }

    std::optional<double> HottestDegrees(const LiveContext& ctx) override { return Degrees(ctx); }
};

const bool tctlRegistered = RegisterLiveKind("tctl", [](const LiveParams& p, int node) {
    return std::make_unique<TctlRegister>(p, node);
});

const bool ccdRegistered = RegisterLiveKind("ccd-temp", [](const LiveParams& p, int node) {
    return std::make_unique<CcdTemperature>(p, node);
});

}  // namespace

}  // namespace sim
