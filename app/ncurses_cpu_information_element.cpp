/*
 * Draws the processor information box for one package and core. Draw writes the frame, the labels
 * and the fixed properties (model with code name, platform, revision, lithography, CPUID, TDP),
 * then calls Refresh. Refresh writes only the changing figures: VID, effective clock and frequency
 * detail, read through the VID and frequency providers built over the same package list. PlaceOf
 * maps each field to a row and a side: two columns when the window is wide enough, one field per
 * row when it is narrow. HeightForWidth and FitWidth follow the same choice.
 */
#include "app/ncurses_cpu_information_element.h"

#include "app/display_text.h"
#include "app/multilingual_gui.h"
#include "app/ncurses_text.h"
#include "model/cpu_package.h"
#include "model/property.h"
#include "model/property_ids.h"

namespace {

// Left values start at column 13 and right values 12 columns past the window's middle. The widths
// are the padded cell sizes Refresh writes for each figure.
constexpr int kValueColumn = 13;
constexpr int kHalfValueOffset = 12;
constexpr int kVoltageWidth = 10;  // " 1.2500 v "
constexpr int kEffectiveWidth = 11;
constexpr int kFrequencyWidth = 27;

// A null property or one that is not a ValueProperty counts as 0.
int64_t ValueOf(const std::shared_ptr<Property>& property) {
    auto value = std::dynamic_pointer_cast<ValueProperty>(property);
    return value ? value->GetValue() : 0;
}

}  // namespace

// The frequency provider gets the address of packages_, so it reads this object's own copy of the
// list.
NcursesCpuInformationElement::NcursesCpuInformationElement(WINDOW* window,
                                                           const std::vector<std::shared_ptr<CpuPackage>>& packages,
                                                           int64_t measuredClock)
    : NcursesElement(window),
      packages_(packages),
      frequencyProvider_(&packages_, measuredClock),
      vidProvider_(packages_),
      gui_(MultilingualGui::Instance()) {}

bool NcursesCpuInformationElement::IsNarrow() const {
    return getmaxx(window) < kTwoColumnsWidth;
}

NcursesCpuInformationElement::Place NcursesCpuInformationElement::PlaceOf(Field field) const {
    // Two columns: Frequency; VID | Eff. clock; Revision | Lithography; CPUID | TDP. Narrow:
    // one field per row, in the same order.
    static constexpr Place kWide[] = {{3, false}, {4, false}, {4, true}, {5, false}, {5, true}, {6, false}, {6, true}};
    // The field's position in its enum is its index. For example, index 2 goes on row 5 when the
    // window is narrow and on row 4, right half, when it is wide.
    const auto index = static_cast<size_t>(field);
    if (IsNarrow()) {
        return {3 + static_cast<int>(index), false};
    }
    return kWide[index];
}

int NcursesCpuInformationElement::HeightForWidth() const {
    return IsNarrow() ? kNarrowHeight : kHeight;
}

int NcursesCpuInformationElement::Layout(int row) {
    startRow = row;
    height = HeightForWidth();
    DrawFrame();
    return height;
}

int NcursesCpuInformationElement::FitWidth() {
    const int previous = height;
    height = HeightForWidth();
    // Returns how many rows the height changed after a width change, negative when it shrank.
    return height - previous;
}

bool NcursesCpuInformationElement::FieldLabel(Field field, int textId) {
    const Place place = PlaceOf(field);
    // A right-hand label starts at the window's middle column, and Refresh writes its value 12
    // columns further on.
    const int column = place.right ? getmaxx(window) / 2 : 1;
    return ncurses_text::Label(window, Top() + place.row, column, gui_->GetText(textId));
}

void NcursesCpuInformationElement::Draw() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    using namespace ncurses_text;
    const int top = Top();
    DrawFrame();
    Put(window, top, 1, gui_->GetText(kTextProcessorInformation));

    // With no packages, no property is read and only the labels show. Otherwise packageIndex_ must
    // be a valid index into packages_.
    CpuPackage* package = packages_.empty() ? nullptr : packages_[static_cast<size_t>(packageIndex_)].get();
    auto P = [package](int id) -> std::shared_ptr<Property> {
        return package != nullptr ? package->GetProperty(id) : nullptr;
    };

    if (Label(window, top + 1, 1, gui_->GetText(kTextModel)) && P(PropertyId::ProcessorModel)) {
        // The model is shown together with its code name when both exist, and alone otherwise.
        if (P(PropertyId::CodeName)) {
            Append(window, display_text::NameWithCodeName(*P(PropertyId::ProcessorModel), *P(PropertyId::CodeName)));
        } else {
            Append(window, display_text::PropertyText(*P(PropertyId::ProcessorModel)));
        }
    }
    if (Label(window, top + 2, 1, gui_->GetText(kTextPlatform)) && P(PropertyId::Platform)) {
        Append(window, display_text::PropertyText(*P(PropertyId::Platform)));
    }
    FieldLabel(Field::Frequency, kTextFrequency);
    FieldLabel(Field::Vid, kTextVid);
    FieldLabel(Field::EffectiveClock, kTextEffectiveClock);
    if (FieldLabel(Field::Revision, kTextRevision) && P(PropertyId::Revision)) {
        Append(window, display_text::PropertyText(*P(PropertyId::Revision)));
    }
    if (FieldLabel(Field::Lithography, kTextLithography) && P(PropertyId::ProcessNode)) {
        // Lithography and TDP are numbers turned into text, so a property of another kind shows as
        // 0.
        Append(window, display_text::ProcessNode(ValueOf(P(PropertyId::ProcessNode))));
    }
    if (FieldLabel(Field::Cpuid, kTextCpuid) && P(PropertyId::Cpuid)) {
        Append(window, display_text::PropertyText(*P(PropertyId::Cpuid)));
    }
    if (FieldLabel(Field::Tdp, kTextTdp) && P(PropertyId::ThermalDesignPower)) {
        Append(window, display_text::PowerWatts(ValueOf(P(PropertyId::ThermalDesignPower))));
    }
    // Refresh runs while the recursive mutex is still held, so the changing figures appear right
    // after the labels.
    Refresh();
}

void NcursesCpuInformationElement::Refresh() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    using namespace ncurses_text;
    const int top = Top();
    const int half = getmaxx(window) / 2;
    const auto at = [&](Field field, int width, const std::string& text) {
        const Place place = PlaceOf(field);
        Padded(window, top + place.row, place.right ? half + kHalfValueOffset : kValueColumn, width, text);
    };
    // A figure without a reading shows "N/A", never a made-up 0.
    if (vidProvider_.HasData()) {
        const int64_t vid = vidProvider_.GetVid(packageIndex_, coreIndex_);
        // A VID of 0 or below shows N/A.
        at(Field::Vid, kVoltageWidth, vid > 0 ? display_text::Voltage(vid) : display_text::NotAvailableCell());
    }
    if (frequencyProvider_.HasEffectiveClock()) {
        const int64_t effective = frequencyProvider_.GetEffectiveFrequency(packageIndex_, coreIndex_);
        at(Field::EffectiveClock, kEffectiveWidth,
           effective > 0 ? display_text::Frequency(effective) : display_text::NotAvailableCell());
    }
    // The frequency cell is always written, and its detail text uses the frequency, bus clock and
    // ratio together.
    const FrequencyInfo info = frequencyProvider_.GetFrequencyInfo(packageIndex_, coreIndex_);
    at(Field::Frequency, kFrequencyWidth,
       info.frequency > 0 ? display_text::FrequencyDetail(info.frequency, info.bus, info.ratio)
                          : display_text::NotAvailableCell());
}
