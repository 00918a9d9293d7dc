#include "app/ncurses_cpu_information_element.h"

#include "app/display_text.h"
#include "app/multilingual_gui.h"
#include "app/ncurses_text.h"
#include "model/cpu_package.h"
#include "model/property.h"
#include "model/property_ids.h"

namespace {

constexpr int kValueColumn = 13;
constexpr int kHalfValueOffset = 12;
constexpr int kVoltageWidth = 10;  // " 1.2500 v "

int64_t ValueOf(const std::shared_ptr<Property>& property) {
    auto value = std::dynamic_pointer_cast<ValueProperty>(property);
    return value ? value->GetValue() : 0;
}

}  // namespace

NcursesCpuInformationElement::NcursesCpuInformationElement(WINDOW* window,
                                                           const std::vector<std::shared_ptr<CpuPackage>>& packages,
                                                           int64_t measuredClock)
    : NcursesElement(window),
      packages_(packages),
      frequencyProvider_(&packages_, measuredClock),
      vidProvider_(packages_),
      gui_(MultilingualGui::Instance()) {}

int NcursesCpuInformationElement::Layout(int row) {
    startRow = row;
    height = kHeight;
    DrawFrame();
    return height;
}

void NcursesCpuInformationElement::Draw() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    using namespace ncurses_text;
    const int top = Top();
    const int half = getmaxx(window) / 2;
    DrawFrame();
    Put(window, top, 1, gui_->GetText(kTextProcessorInformation));

    CpuPackage* package = packages_.empty() ? nullptr : packages_[static_cast<size_t>(packageIndex_)].get();
    auto P = [package](int id) -> std::shared_ptr<Property> {
        return package != nullptr ? package->GetProperty(id) : nullptr;
    };

    if (Label(window, top + 1, 1, gui_->GetText(kTextModel)) && P(PropertyId::ProcessorModel)) {
        if (P(PropertyId::CodeName)) {
            Append(window, display_text::NameWithCodeName(*P(PropertyId::ProcessorModel), *P(PropertyId::CodeName)));
        } else {
            Append(window, display_text::PropertyText(*P(PropertyId::ProcessorModel)));
        }
    }
    if (Label(window, top + 2, 1, gui_->GetText(kTextPlatform)) && P(PropertyId::Platform)) {
        Append(window, display_text::PropertyText(*P(PropertyId::Platform)));
    }
    Label(window, top + 3, 1, gui_->GetText(kTextFrequency));
    Label(window, top + 4, 1, gui_->GetText(kTextVid));
    Label(window, top + 4, half, gui_->GetText(kTextEffectiveClock));
    if (Label(window, top + 5, 1, gui_->GetText(kTextRevision)) && P(PropertyId::Revision)) {
        Append(window, display_text::PropertyText(*P(PropertyId::Revision)));
    }
    if (Label(window, top + 5, half, gui_->GetText(kTextLithography)) && P(PropertyId::ProcessNode)) {
        Append(window, display_text::ProcessNode(ValueOf(P(PropertyId::ProcessNode))));
    }
    if (Label(window, top + 6, 1, gui_->GetText(kTextCpuid)) && P(PropertyId::Cpuid)) {
        Append(window, display_text::PropertyText(*P(PropertyId::Cpuid)));
    }
    if (Label(window, top + 6, half, gui_->GetText(kTextTdp)) && P(PropertyId::ThermalDesignPower)) {
        Append(window, display_text::PowerWatts(ValueOf(P(PropertyId::ThermalDesignPower))));
    }
    Refresh();
}

void NcursesCpuInformationElement::Refresh() {
    std::lock_guard<std::recursive_mutex> hold(mutex);
    using namespace ncurses_text;
    const int top = Top();
    const int half = getmaxx(window) / 2;
    // A figure without a reading shows "N/A", never a made-up 0.
    if (vidProvider_.HasData()) {
        const int64_t vid = vidProvider_.GetVid(packageIndex_, coreIndex_);
        Padded(window, top + 4, kValueColumn, kVoltageWidth,
               vid > 0 ? display_text::Voltage(vid) : display_text::NotAvailableCell());
    }
    if (frequencyProvider_.HasEffectiveClock()) {
        const int64_t effective = frequencyProvider_.GetEffectiveFrequency(packageIndex_, coreIndex_);
        Padded(window, top + 4, half + kHalfValueOffset, 11,
               effective > 0 ? display_text::Frequency(effective) : display_text::NotAvailableCell());
    }
    const FrequencyInfo info = frequencyProvider_.GetFrequencyInfo(packageIndex_, coreIndex_);
    Padded(window, top + 3, kValueColumn, 27,
           info.frequency > 0 ? display_text::FrequencyDetail(info.frequency, info.bus, info.ratio)
                              : display_text::NotAvailableCell());
}
