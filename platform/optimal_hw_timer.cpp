/*
 * Picks a reference timer by calibrating candidates in a fixed order, then forwards every timer
 * call to the first one that calibrates, or to a DummyTimer when none does. Outside Init, chosen
 * is never null: the constructor installs a dummy, so calls made before Init answer 0 or false
 * instead of dereferencing null. Init reports availability through the chosen timer's IsValid, and
 * Calibrate stores that same result in valid.
 */
#include "platform/optimal_hw_timer.h"

#include "platform/ctl_timer.h"
#include "platform/hpet_timer.h"
#include "platform/pm_timer.h"

OptimalHwTimer::OptimalHwTimer(IKernelMode* kernel, clockid_t clock)
    : IHwTimer("OptimalHwTimer"), kernel(kernel), clock(clock), chosen(std::make_shared<DummyTimer>()) {}

OptimalHwTimer::~OptimalHwTimer() = default;

bool OptimalHwTimer::Init() {
    // The array order is the priority: a later candidate is calibrated only when every earlier one
    // fails.
    const std::shared_ptr<IHwTimer> candidates[] = {
        std::make_shared<CCtlTimer>(clock),
        std::make_shared<CPmTimer>(kernel),
        std::make_shared<CHpetTimer>(kernel),
    };
    chosen = nullptr;
    for (const auto& candidate : candidates) {
        if (candidate->Calibrate()) {
            chosen = candidate;
            break;
        }
    }
    // Restoring the dummy keeps chosen non-null for the forwarding methods below.
    if (!chosen) {
        chosen = std::make_shared<DummyTimer>();
    }
    available = chosen->IsValid();
    return available;
}

bool OptimalHwTimer::Calibrate() {
    valid = Init();
    return valid;
}

// Each forwarding method answers exactly as the chosen timer does and keeps no state of its own.
bool OptimalHwTimer::Start() { return chosen->Start(); }

bool OptimalHwTimer::Stop() { return chosen->Stop(); }

uint64_t OptimalHwTimer::GetDelta() { return chosen->GetDelta(); }

double OptimalHwTimer::ToSeconds(uint64_t ticks) { return chosen->ToSeconds(ticks); }

double OptimalHwTimer::GetDeltaSeconds() { return chosen->GetDeltaSeconds(); }

uint64_t OptimalHwTimer::GetLastCount() { return chosen->GetLastCount(); }

uint64_t OptimalHwTimer::GetFrequency() { return chosen->GetFrequency(); }

uint32_t OptimalHwTimer::GetCounterBits() { return chosen->GetCounterBits(); }

uint64_t OptimalHwTimer::GetElapsedTicks() { return chosen->GetElapsedTicks(); }

const char* OptimalHwTimer::GetChosenName() const { return chosen->GetName(); }

OptimalHwTimer::DummyTimer::DummyTimer() : IHwTimer("DummyTimer") {}

bool OptimalHwTimer::DummyTimer::Init() { return false; }

bool OptimalHwTimer::DummyTimer::Start() { return false; }

bool OptimalHwTimer::DummyTimer::Stop() { return false; }

uint64_t OptimalHwTimer::DummyTimer::GetDelta() { return 0; }

double OptimalHwTimer::DummyTimer::ToSeconds(uint64_t) { return 0.0; }

double OptimalHwTimer::DummyTimer::GetDeltaSeconds() { return 0.0; }

uint64_t OptimalHwTimer::DummyTimer::GetLastCount() { return 0; }

uint64_t OptimalHwTimer::DummyTimer::GetFrequency() { return 0; }

uint32_t OptimalHwTimer::DummyTimer::GetCounterBits() { return 0; }

uint64_t OptimalHwTimer::DummyTimer::GetElapsedTicks() { return 0; }

bool OptimalHwTimer::DummyTimer::Calibrate() { return false; }
