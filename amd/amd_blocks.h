// The AMD containers of the processor tree: a K10-style die, a Zen core, core complex and CCD.
#pragma once

#include "model/block.h"
#include "model/thread.h"

#include <memory>

class Sensor;
class SensorTemperature;

// A node of a K10-style package; children are cores keyed by core number.
class AmdDie : public Block<Block<Thread>> {
public:
    std::shared_ptr<SensorTemperature> temperatureSensor;
};

// A Zen core; children are threads keyed by the thread's number within the core.
class AmdZenCore : public Block<Thread> {
public:
    std::shared_ptr<Sensor> powerSensor;
};

// A core complex (CCX): cores keyed by core number.
using AmdCcx = Block<AmdZenCore>;

// A CCD; children are its core complexes keyed by complex number. On family 17h models below
// 30h and model 50h it stands for a node (die) of the package.
class AmdCcd : public Block<AmdCcx> {
public:
    std::shared_ptr<SensorTemperature> temperatureSensor;
    // The Tctl beside the Tdie of processors whose Tctl carries an offset.
    std::shared_ptr<SensorTemperature> secondaryTemperatureSensor;
};
