// Core voltage for the information box.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CpuPackage;
class Sensor;

class ICoreVidProvider {
public:
    virtual ~ICoreVidProvider() = default;
    // Microvolts; coreIndex < 0 stands for the whole package.
    virtual int64_t GetVid(int packageIndex, int coreIndex) = 0;
    virtual bool HasData() = 0;
};

// The per-core voltage sensors of every package; the package answer is the highest of them.
class GenericCoreVidProvider : public ICoreVidProvider {
public:
    explicit GenericCoreVidProvider(const std::vector<std::shared_ptr<CpuPackage>>& packages);

    int64_t GetVid(int packageIndex, int coreIndex) override;
    bool HasData() override { return !vids_.empty(); }

private:
    std::map<int, std::vector<std::shared_ptr<Sensor>>> vids_;
};
