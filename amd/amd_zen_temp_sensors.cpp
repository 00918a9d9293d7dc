/*
 * Turns the thermal block's Tctl and CCD temperature dwords into thousandths of a degree. Each
 * constructor asks the node to track the registers that its Read later takes from the node's
 * cache. Read fails and leaves the last value in place when there is no node, when the cached read
 * fails, or when the dword is all ones.
 */
#include "amd/amd_zen_temp_sensors.h"

#include <string>

namespace {

constexpr uint32_t kAbsent = 0xFFFFFFFF;
constexpr int64_t kEighthDegree = 125;  // thousandths
constexpr int64_t kLowRangeOffset = 49000;
constexpr uint32_t kSmnOffsetMask = 0xFFFF;

std::string TctlName(bool isDie, uint8_t nodeNumber) {
    std::string name = isDie ? "Tdie" : "Tctl";
    // kNoNode drops the number: (true, 1) gives "Tdie #1 Temperature", and (false, kNoNode) gives
    // "Tctl Temperature".
    if (nodeNumber != AmdZenTctlTempSensor::kNoNode) {
        name += " #" + std::to_string(nodeNumber);
    }
    return name + " Temperature";
}

}  // namespace

int64_t ZenTctlFromRegister(uint32_t value) {
    // Bits 31:21 count eighths of a degree: a count of 400 gives 400 × 125 = 50000, which is 50
    // degrees, or 1000 when either range bit is set.
    int64_t t = static_cast<int64_t>(value >> THM_TCTL_SHIFT) * kEighthDegree;
    if ((value & THM_TCTL_RANGE_SEL) != 0 || (value & THM_TCTL_RANGE_BITS) != 0) {
        t -= kLowRangeOffset;
    }
    return t;
}

AmdZenTctlTempSensor::AmdZenTctlTempSensor(std::shared_ptr<AmdCpuNode> node, bool isDie, uint8_t nodeNumber,
                                           int64_t offset)
    : AmdSmuTempSensor(isDie ? kKindTdie : kKindTctl, TctlName(isDie, nodeNumber), std::move(node)),
      offset(offset) {
    if (this->node) {
        this->node->RegisterSmnRegister(SMN_THM_BLOCK, THM_TCTL);
        this->node->RegisterSmnRegister(SMN_THM_BLOCK, THM_TRIP_STATUS);
    }
}

bool AmdZenTctlTempSensor::Read(IKernelMode*) {
    uint32_t v = 0;
    if (!node || !node->ReadCachedSmn(SMN_THM_BLOCK, THM_TCTL, v)) {
        return false;
    }
    bool result = false;
    // An all-ones dword keeps the previous value, but the trip status is still taken and the
    // result stays false.
    if (v != kAbsent) {
        value = ZenTctlFromRegister(v) - offset;
        result = true;
    }
    uint32_t status = 0;
    if (node->ReadCachedSmn(SMN_THM_BLOCK, THM_TRIP_STATUS, status) && status != kAbsent) {
        TakeTripStatus(status);
    }
    return result;
}

AmdZenDieTempSensor::AmdZenDieTempSensor(std::shared_ptr<AmdCpuNode> node, uint8_t slot, int64_t registerBase,
                                         int64_t offset)
    : AmdSmuTempSensor(kKindTccd, "Tccd #" + std::to_string(slot) + " Temperature", std::move(node)),
      slot(slot),
      registerBase(registerBase),
      offset(offset) {
    if (this->node) {
        this->node->RegisterSmnRegister(SMN_THM_BLOCK, RegisterOffset());
    }
}

uint32_t AmdZenDieTempSensor::RegisterOffset() const {
    // The sum is taken in int64 and then masked to 16 bits: slot 3 over base 0x100 reads offset
    // 0x10C.
    return static_cast<uint32_t>(4 * static_cast<int64_t>(slot) + registerBase) & kSmnOffsetMask;
}

bool AmdZenDieTempSensor::Read(IKernelMode*) {
    uint32_t v = 0;
    if (!node || !node->ReadCachedSmn(SMN_THM_BLOCK, RegisterOffset(), v) || v == kAbsent ||
        (v & THM_CCD_TEMP_VALID) == 0) {
        return false;
    }
    // Eleven bits of eighths: a field of 680 gives 85000 before the offset is subtracted.
    value = static_cast<int64_t>(v & THM_CCD_TEMP_MASK) * kEighthDegree - offset;
    return true;
}

void AmdZenDieTempSensor::Probe(IKernelMode* kernel) {
    validAtCreation = Update(kernel);
}
