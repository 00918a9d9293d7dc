// Reference timers for clock measurements. Each timer counts ticks of its own frequency; a
// measurement takes Start, waits, takes Stop and converts the elapsed ticks to seconds.
#pragma once

#include <cstdint>
#include <string>

class IHwTimer {
public:
    // Supplied by each timer.
    virtual bool Init() = 0;                            // detects the timer; sets available
    virtual bool Start() = 0;                           // start = stop = last = current count
    virtual bool Stop() = 0;                            // stop = last = current count
    virtual uint64_t GetDelta() = 0;                    // ticks since last; then last = current
    virtual double ToSeconds(uint64_t ticks) = 0;       // 0.0 when not available
    virtual double GetDeltaSeconds() = 0;               // ToSeconds(GetDelta())
    virtual uint64_t GetLastCount() = 0;
    virtual uint64_t GetFrequency() = 0;                // ticks per second
    virtual uint32_t GetCounterBits() = 0;

    // Common to every timer.
    virtual uint64_t GetElapsedTicks();                 // stop - start
    virtual bool Calibrate();                           // Init, then checks the timer advances
    virtual std::string GetFrequencyText();             // "3.580 MHz"
    virtual void Reset();                               // start = stop = last = 0

    const char* GetName() const { return name; }
    bool IsValid() const { return valid; }
    bool IsAvailable() const { return available; }

protected:
    explicit IHwTimer(const char* name) : name(name) {}
    // Timers are owned through their own class (or a shared pointer made from it), never
    // deleted through this interface.
    ~IHwTimer() = default;

    bool valid = false;      // result of the last Calibrate
    bool available = false;  // result of the last Init
    uint64_t stopCount = 0;
    uint64_t startCount = 0;
    uint64_t lastCount = 0;
    const char* name;
    std::string frequencyText;
};
