/*
 * Reads Zen limit properties from the cached SMN dwords and cached SMU mailbox replies of the
 * provider's node, chosen by the provider's key. Boost multipliers come from field rules giving
 * block, width, shift, mask and step. TjMax comes from limit messages for listed keys and from
 * register rules for the others. Rules are matched in order, and the first one naming the key
 * decides even when its read fails. Values are kept in thousandths, which ToString divides back
 * out.
 */
#include "amd/amd_zen_properties.h"

#include "amd/amd_k17_cpu_hardware_provider.h"
#include "model/format_string.h"
#include "model/property_ids.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kFuseBlock = 0x5D000;
constexpr uint32_t kStrixLimitBlock = 0x3820000;
constexpr int64_t kQuarterStep = 250;  // multiplier steps of 0.25, in thousandths
constexpr int64_t kTwentiethStep = 50;  // steps of 0.05
constexpr int64_t kDegree = 1000;
constexpr uint32_t kReplyDegreesMask = 0xFFFF;

// A multiplier field of the boost register: one dword at the descriptor's offset, or the dwords
// at it and 4 above as one 64-bit value (low dword first), both of which must read.
struct FieldRule {
    std::vector<uint32_t> keys;  // empty: every key no earlier rule names
    uint32_t block;
    bool wide;
    unsigned shift;
    uint64_t mask;
    int64_t step;
};

const std::vector<FieldRule>& BoostRules() {
    // Order matters: lookups stop at the first rule naming the key, so the catch-all rule with no
    // keys must stay last.
    static const std::vector<FieldRule> rules = {
        {{0x810F10, 0x810F80, 0x820F00}, kFuseBlock, false, 0, 0xFF, kQuarterStep},
        {{0x860F00, 0x860F80, 0xA50F00}, kFuseBlock, true, 29, 0xFF, kQuarterStep},
        {{0xA10F00, 0xA10F10, 0xA10F80, 0xAA0F00}, kFuseBlock, false, 13, 0xFF, kQuarterStep},
        {{0xA40F00, 0xA40F40}, kFuseBlock, false, 4, 0xFF, kQuarterStep},
        {{0xA60F00, 0xA60F10, 0xB40F00, 0xB40F40}, kFuseBlock, false, 19, 0xFF, kQuarterStep},
        {{0xA70F00, 0xA70F40, 0xA70F50, 0xA70F80, 0xA70FC0}, kFuseBlock, false, 1, 0xFF, kQuarterStep},
        {{0xB20F00, 0xB20F40, 0xB30F00, 0xB30F80}, kStrixLimitBlock, true, 15, 0x7FF, kTwentiethStep},
        {{}, kFuseBlock, false, 17, 0xFF, kQuarterStep},
    };
    return rules;
}

// The Zen 5c cores of Strix Point.
const FieldRule kCompactBoostRule = {{0xB20F00, 0xB20F40, 0xB30F00, 0xB30F80}, kStrixLimitBlock, true, 26, 0x7FF,
                                     kTwentiethStep};

// TjMax from the SMU's limit messages on these keys, from the limit registers on the others.
const std::vector<uint32_t> kTjMaxMessageKeys = {0xB60F40, 0xB60F00, 0xB30F80, 0xB30F00, 0xB20F40, 0xB20F00, 0xA70FC0,
                                                 0xA70F80, 0xA70F50, 0xA70F40, 0xA70F00, 0xA50F00, 0xA40F40, 0xA40F00,
                                                 0x860F80, 0x860F00, 0x820F00, 0x810F80, 0x810F10};

const std::vector<FieldRule>& TjMaxRegisterRules() {
    // These rules carry block 0 because TjMax reads its block from the node's
    // GetLimitRegisterBlock instead. No catch-all exists, so an unlisted key yields no TjMax.
    static const std::vector<FieldRule> rules = {
        {{0x830F00, 0x830F10, 0x870F00, 0x870F10, 0xA00F00, 0xA00F10, 0xA10F00, 0xA10F10, 0xA10F80, 0xA20F00,
          0xA20F10, 0xAA0F00},
         0, false, 10, 0x7F, kDegree},
        {{0xA60F00, 0xA60F10, 0xB40F00, 0xB40F40}, 0, false, 16, 0x7F, kDegree},
    };
    return rules;
}

// A rule with an empty key list names every key.
bool Names(const FieldRule& rule, uint32_t key) {
    return rule.keys.empty() || std::ranges::find(rule.keys, key) != rule.keys.end();
}

// The rule's field at offset of block, times its step; false when a dword is not cached.
bool ReadField(const AmdCpuNode& node, const FieldRule& rule, uint32_t block, uint32_t offset, int64_t& out) {
    uint32_t low = 0;
    uint32_t high = 0;
    // A wide field needs both dwords cached. A narrow one leaves high at 0, so only the low dword
    // contributes.
    if (!node.ReadCachedSmn(block, offset, low) || (rule.wide && !node.ReadCachedSmn(block, offset + 4, high))) {
        return false;
    }
    const uint64_t w = static_cast<uint64_t>(high) << 32 | low;
    // Example: a narrow rule with shift 13, mask 0xFF and step 250 turns a field of 192 into
    // 48000, shown as "x48.00". A wide rule with shift 29 takes bits 36:29, which straddle the two
    // dwords.
    out = static_cast<int64_t>((w >> rule.shift) & rule.mask) * rule.step;
    return true;
}

uint32_t KeyOf(const std::shared_ptr<AmdK17CpuHardwareProvider>& provider) {
    // A null provider gives key 0, which only the catch-all boost rule matches.
    return provider ? provider->GetKey() : 0;
}

std::string Multiplier(int64_t thousandths) {
    std::string text;
    // Example: 48000 thousandths print as "x48.00", and 20350 as "x20.35".
    return FormatString(text, "x%.2f", static_cast<double>(thousandths) / 1000.0);
}

}  // namespace

AmdZenLimitProperty::AmdZenLimitProperty(const char* name, const InfoFieldType* type, int id,
                                         std::shared_ptr<AmdK17CpuHardwareProvider> provider)
    : ValueProperty(name, type, id),
      provider(std::move(provider)),
      node(this->provider ? this->provider->GetSmuNode() : nullptr) {}

AmdCpuZenTurboClockRatioProperty::AmdCpuZenTurboClockRatioProperty(
    std::shared_ptr<AmdK17CpuHardwareProvider> provider)
    : AmdZenLimitProperty(PropertyName::BoostMultiplier, &InfoFieldType::Miscellaneous, PropertyId::TurboMultiplier,
                          std::move(provider)) {}

std::string AmdCpuZenTurboClockRatioProperty::ToString() { return Multiplier(value); }

bool AmdCpuZenTurboClockRatioProperty::IsAvailable() {
    // A boost register of 0 means the node names none, so no rule is tried.
    if (!node || node->GetLimitDescriptor().boostRegister == 0) {
        return false;
    }
    const uint32_t key = KeyOf(provider);
    for (const FieldRule& rule : BoostRules()) {
        if (Names(rule, key)) {
            // Only the first matching rule is used. A failed read does not fall through to later
            // rules.
            return ReadField(*node, rule, rule.block, node->GetLimitDescriptor().boostRegister, value);
        }
    }
    return false;
}

AmdCpuZenCompactTurboClockRatioProperty::AmdCpuZenCompactTurboClockRatioProperty(
    std::shared_ptr<AmdK17CpuHardwareProvider> provider)
    : AmdZenLimitProperty(PropertyName::CompactBoostMultiplier, &InfoFieldType::Miscellaneous,
                          PropertyId::TurboMultiplier, std::move(provider)) {}

std::string AmdCpuZenCompactTurboClockRatioProperty::ToString() { return Multiplier(value); }

bool AmdCpuZenCompactTurboClockRatioProperty::IsAvailable() {
    // Only the keys of the compact rule qualify. It reads the same 64-bit value as the main boost
    // rule for those keys, at shift 26 instead of 15.
    if (!node || node->GetLimitDescriptor().boostRegister == 0 || !Names(kCompactBoostRule, KeyOf(provider))) {
        return false;
    }
    return ReadField(*node, kCompactBoostRule, kCompactBoostRule.block, node->GetLimitDescriptor().boostRegister,
                     value);
}

AmdZenTjMaxProperty::AmdZenTjMaxProperty(std::shared_ptr<AmdK17CpuHardwareProvider> provider)
    : AmdZenLimitProperty(PropertyName::TjMax, &InfoFieldType::Temperature, PropertyId::TjMax, std::move(provider)),
      key(KeyOf(this->provider)) {}

std::string AmdZenTjMaxProperty::ToString() {
    std::string text;
    // Example: 95000 prints as "95.000000".
    return FormatString(text, "%Lf", static_cast<long double>(value) / 1000.0L);
}

bool AmdZenTjMaxProperty::FromMessage(const AmdLimitMessage& message) {
    uint32_t args[6] = {};
    // A reply without degrees in its low half (Cezanne's TDP reply holds whole watts in its high
    // half) names no TjMax.
    if (message.messageId == 0 || !node->LookupMailboxReply(message.mailbox, message.messageId, args) ||
        (args[0] & kReplyDegreesMask) == 0) {
        return false;
    }
    // Example: a reply whose low half holds 95 gives 95000.
    value = static_cast<int64_t>(args[0] & kReplyDegreesMask) * kDegree;
    return true;
}

bool AmdZenTjMaxProperty::IsAvailable() {
    if (!node) {
        return false;
    }
    const AmdLimitDescriptor& limits = node->GetLimitDescriptor();
    if (std::ranges::find(kTjMaxMessageKeys, key) != kTjMaxMessageKeys.end()) {
        // Listed keys try the TjMax message first, then the TDP message, and never fall back to
        // the register path.
        return FromMessage(limits.tjMaxMessage) || FromMessage(limits.tdpMessage);
    }
    if (limits.tjMaxRegister == 0) {
        return false;
    }
    for (const FieldRule& rule : TjMaxRegisterRules()) {
        if (Names(rule, key)) {
            // Example: the first rule, with shift 10 and mask 0x7F, turns a field of 95 into
            // 95000.
            return ReadField(*node, rule, node->GetLimitRegisterBlock(), limits.tjMaxRegister, value);
        }
    }
    return false;
}
