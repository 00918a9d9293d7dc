// The Zen temperatures of a node's thermal block (SMN 0x59800): the reported temperature
// (Tctl, or the die temperature Tdie = Tctl minus the part's offset) and the CCD temperatures.
#pragma once

#include "amd/amd_smu_temp_sensor.h"

#include <cstdint>

// SMN thermal block of family 17h and later (AMD PPR "THM").
inline constexpr uint32_t SMN_THM_BLOCK = 0x00059800;
inline constexpr uint32_t THM_TCTL = 0x00;
    inline constexpr unsigned THM_TCTL_SHIFT = 21;       // bits 31:21, 1/8 degree
    inline constexpr uint32_t THM_TCTL_RANGE_SEL = 1u << 19;
    inline constexpr uint32_t THM_TCTL_RANGE_BITS = 3u << 16;
inline constexpr uint32_t THM_TRIP_STATUS = 0x08;
inline constexpr uint32_t THM_CCD_TEMP_MASK = 0x7FF;      // bits 10:0, 1/8 degree above -49
inline constexpr uint32_t THM_CCD_TEMP_VALID = 1u << 11;

// Sensor kinds of the Zen temperatures, by which the display and the log pick their lines.
inline constexpr int kKindTdie = 2;
inline constexpr int kKindTctl = 3;
inline constexpr int kKindTccd = 4;

// Thousandths of a degree of a Tctl dword: 1/8 degree steps, 49 degrees lower in the -49
// degree range.
int64_t ZenTctlFromRegister(uint32_t value);

// "Tctl #n Temperature" / "Tdie #n Temperature" ("Tctl Temperature" without node number).
class AmdZenTctlTempSensor : public AmdSmuTempSensor {
public:
    static constexpr uint8_t kNoNode = 0xFF;

    // offset: thousandths of a degree subtracted from Tctl (the Tdie offset).
    AmdZenTctlTempSensor(std::shared_ptr<AmdCpuNode> node, bool isDie, uint8_t nodeNumber, int64_t offset);
    bool Read(IKernelMode* kernel) override;

private:
    int64_t offset;
};

// "Tccd #i Temperature": CCD slot i's register at register base + 4 i of the thermal block.
class AmdZenDieTempSensor : public AmdSmuTempSensor {
public:
    AmdZenDieTempSensor(std::shared_ptr<AmdCpuNode> node, uint8_t slot, int64_t registerBase, int64_t offset);
    // False unless the register reads with its valid bit.
    bool Read(IKernelMode* kernel) override;
    // One Update; its answer decides whether the package keeps the sensor.
    void Probe(IKernelMode* kernel);
    bool IsValidAtCreation() const { return validAtCreation; }
    uint8_t GetSlot() const { return slot; }

private:
    uint32_t RegisterOffset() const;

    uint8_t slot;
    int64_t registerBase;
    int64_t offset;
    bool validAtCreation = false;
};
