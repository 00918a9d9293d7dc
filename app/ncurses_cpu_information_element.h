// The processor information box at the top of the screen: model, platform, clocks, voltage,
// revision, lithography, CPUID and TDP of the first package, in two columns, or one field per
// row on a terminal too narrow for two.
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
    int FitWidth() override;

    static constexpr int kHeight = 8;
    // One field per row: the seven fields below the model and the platform, and the frame.
    static constexpr int kNarrowHeight = 11;
    // The narrowest window whose halves hold their labels and values side by side.
    static constexpr int kTwoColumnsWidth = 56;

private:
    enum class Field { Frequency, Vid, EffectiveClock, Revision, Lithography, Cpuid, Tdp };
    // Row below the top border, and whether the field is in the right half.
    struct Place {
        int row;
        bool right;
    };

    bool IsNarrow() const;
    Place PlaceOf(Field field) const;
    int HeightForWidth() const;
    // Writes the field's label, leaving the cursor where its value goes; false when the row is
    // not visible.
    bool FieldLabel(Field field, int textId);

    int packageIndex_ = 0;
    int coreIndex_ = -1;  // the whole package
    std::vector<std::shared_ptr<CpuPackage>> packages_;
    GenericCoreFrequencyProvider frequencyProvider_;
    GenericCoreVidProvider vidProvider_;
    IMultilingualGui* gui_;
};
