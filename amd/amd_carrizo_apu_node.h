// SMU node of family 15h models 60h-7Fh (Carrizo, Bristol Ridge, Stoney Ridge): the thermal
// block of the SMU, read through the root complex's 0xB8/0xBC pair. No cores, limits or messages.
#pragma once

#include "amd/amd_cpu_node.h"

class AmdCarrizoApuNode : public AmdCpuNode {
public:
    using AmdCpuNode::AmdCpuNode;
    bool Initialize() override;

    // The thermal block; its dwords at 0xA4 (THM_TCON_CUR_TMP, the current temperature) and
    // 0xE4 are re-read by every Update.
    static constexpr uint32_t kThermalBlock = 0xD8200C00;
    static constexpr uint32_t kCurrentTemperature = 0xA4;
    static constexpr uint32_t kThermalRegisterE4 = 0xE4;
};
