// A container node of the processor tree: a core (Block<Thread>), a group of cores, and the
// AMD dies and CCDs. It only answers load and clock questions by aggregating its children.
#pragma once

#include "model/aggregate.h"
#include "model/utilization.h"

#include <map>
#include <memory>

template <typename T>
class Block : public IUtilization, public IFrequency {
public:
    int64_t GetUtilization() override {
        return ardentis::AverageOf(children, [](const auto& c) { return c.second->GetUtilization(); });
    }
    int64_t GetFrequency() override {
        return ardentis::MaximumOf(children, [](const auto& c) { return c.second->GetFrequency(); });
    }
    int64_t GetEffectiveFrequency() override {
        return ardentis::MaximumOf(children, [](const auto& c) { return c.second->GetEffectiveFrequency(); });
    }
    int64_t GetRatio() override {
        return ardentis::MaximumOf(children, [](const auto& c) { return c.second->GetRatio(); });
    }

    // The child with that key, default-constructed first when absent or empty.
    T& GetOrCreateChild(int key) {
        auto& slot = children[key];
        if (!slot) {
            slot = std::make_shared<T>();
        }
        return *slot;
    }

    std::map<int, std::shared_ptr<T>> children;
};
