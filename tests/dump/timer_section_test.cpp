// The timer block of the report: a line for each timer that calibrates, written at once.
#include "diagnostics/dump_sections.h"
#include "platform/hw_timer.h"
#include "tests/dump/dump_capture.h"

#include <gtest/gtest.h>

namespace {

// Advances by one tick per reading when it works.
class StubTimer final : public IHwTimer {
public:
    // works decides every result. Init stores it in available, and GetDelta gives 1 per reading
    // when working and 0 otherwise; frequency is returned unchanged, in Hz.
    StubTimer(bool works, uint64_t frequency) : IHwTimer("StubTimer"), works(works), frequency(frequency) {}
    ~StubTimer() = default;

    bool Init() override { return available = works; }
    bool Start() override { return works; }
    bool Stop() override { return works; }
    uint64_t GetDelta() override { return works ? 1 : 0; }
    double ToSeconds(uint64_t) override { return 0.0; }
    double GetDeltaSeconds() override { return 0.0; }
    uint64_t GetLastCount() override { return 0; }
    uint64_t GetFrequency() override { return frequency; }
    uint32_t GetCounterBits() override { return 64; }

private:
    bool works;
    uint64_t frequency;
};

TEST(TimerSection, ATimerThatDoesNotCalibrateHasNoLine) {
    const std::string title = "\nTimer information:\n---------------------------------------------------\n\n";
    const struct {
        const char* what;
        bool ctl, hpet, pm;
        std::string lines;
    } cases[] = {
        {"all three", true, true, true,
         "CTL Timer:\t\t1000.000 MHz\nHPET Timer:\t\t24.000 MHz\nPM Timer:\t\t3.580 MHz\n"},
        {"no HPET", true, false, true, "CTL Timer:\t\t1000.000 MHz\nPM Timer:\t\t3.580 MHz\n"},
        {"none", false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In Hz: 1000000000 is 1000.000 MHz, 24000000 is 24.000 MHz, and 3579545 is 3.579545 MHz,
        // which three decimals round to 3.580.
        StubTimer ctl(c.ctl, 1000000000), hpet(c.hpet, 24000000), pm(c.pm, 3579545);
        DumpCapture capture;
        ardentis::WriteTimerSection(capture.out, ctl, hpet, pm);
        // The title is written even when no timer calibrates, so the "none" case expects the title
        // alone.
        EXPECT_EQ(capture.Text(), title + c.lines);
    }
}

}  // namespace
