// The temperature (Tctl) of family 15h models 60h-7Fh (Carrizo, Bristol Ridge, Stoney
// Ridge): the SMU's thermal block, which the node keeps in its cache, in place of F3xA4.
// The node refreshes its cache after the sensors, so a reading shows the registers as they
// were one refresh earlier.
#pragma once

#include "amd/amd_smu_temp_sensor.h"

class AmdCarrizoTempSensor : public AmdSmuTempSensor {
public:
    // "Tctl Temperature".
    explicit AmdCarrizoTempSensor(std::shared_ptr<AmdCpuNode> node);

    // False, keeping the last value, when the node has no such register or it reads all ones.
    bool Read(IKernelMode* kernel) override;
};
