// Per-processor load from the operating system's processor time accounting, sampled once per
// refresh: Update, then GetLoad for each logical processor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cpu_time_sample.h"

class ISysInfo {
public:
    virtual ~ISysInfo() = default;
    // Takes a new sample and recomputes the loads over the time since the previous one.
    virtual void Update() = 0;
    // Load of processor cpu in thousandths of a percent (100000 = 100 %); 0 when unknown.
    virtual uint64_t GetLoad(uint32_t cpu) const = 0;
    // The accounting file existed when the sampler was built.
    virtual bool IsAvailable() const = 0;
};

class CSysInfo : public ISysInfo {
public:
    explicit CSysInfo(std::string path = "/proc/stat");

    void Update() override;
    uint64_t GetLoad(uint32_t cpu) const override;
    bool IsAvailable() const override;

private:
    // Empty when the file cannot be opened.
    std::vector<CpuTimeSample> ReadSample() const;

    std::string path;
    bool available;
    std::vector<CpuTimeSample> previous;  // entry 0: all processors; entry n + 1: processor n
    std::vector<uint64_t> loads;          // one per entry of previous
    static constexpr size_t kReadChunk = 16384;
    mutable std::string text;             // the file's last contents, kept for its capacity
};
