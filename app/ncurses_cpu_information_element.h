// The processor information box at the top of the screen: model, platform, clocks, voltage,
// revision, lithography, CPUID and TDP of the first package.
#pragma once

#include "app/core_frequency_provider.h"
#include "app/core_vid_provider.h"
#include "app/ncurses_element.h"

#include <memory>
#include <vector>

class CpuPackage;
class IMultilingualGui;

class NcursesCpuInformationElement : public NcursesElement {
public:
    // measuredClock: the processor clock measured at start-up (thousandths of a MHz, 0 for
    // none), shown when no multiplier gives the frequency.
    NcursesCpuInformationElement(WINDOW* window, const std::vector<std::shared_ptr<CpuPackage>>& packages,
                                 int64_t measuredClock = 0);

    int Layout(int startRow) override;
    void Refresh() override;
    void Draw() override;

    static constexpr int kHeight = 8;

private:
    int packageIndex_ = 0;
    int coreIndex_ = -1;  // the whole package
    std::vector<std::shared_ptr<CpuPackage>> packages_;
    GenericCoreFrequencyProvider frequencyProvider_;
    GenericCoreVidProvider vidProvider_;
    IMultilingualGui* gui_;
};
