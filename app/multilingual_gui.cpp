/*
 * Builds a table of text pointers at compile time, indexed by id, from the sparse list of entries.
 * Every id without an entry points at an empty string, and GetText answers lookups from the
 * finished table.
 */
#include "app/multilingual_gui.h"

#include <array>

namespace {

struct TextEntry {
    int id;
    const char* text;
};

// Texts the terminal shows; the other ids of the table have no text here.
constexpr TextEntry kTexts[] = {
    {kTextCpuid, "CPUID"},
    {kTextTdp, "TDP"},
    {kTextPlatform, "Platform"},
    {kTextModel, "Model"},
    {kTextLithography, "Lithography"},
    {kTextFrequency, "Frequency"},
    {kTextRevision, "Revision"},
    {kTextTjMax, "Tj. Max"},
    {kTextTCaseMax, "TCase Max"},
    {kTextPower, "Power"},
    {kTextVid, "VID"},
    {kTextProcessorInformation, "Processor Information"},
    {kTextMin, "Min."},
    {kTextMax, "Max."},
    {kTextPackageHeader, "Processor #%d: Temperature Readings"},
    {kTextLoad, "Load"},
    {kTextWatts, "Watts"},
    {kTextMHz, "MHz"},
    {kTextVolts, "v"},
    {kTextAvg, "Avg."},
    {kTextEffectiveClock, "Eff. clock"},
};

// Each entry fills its id's slot. The slots still null afterwards become "", so GetText gives null
// only for ids outside the table.
constexpr std::array<const char*, MultilingualGui::kTextCount> BuildTable() {
    std::array<const char*, MultilingualGui::kTextCount> table{};
    for (const auto& entry : kTexts) {
        table[entry.id] = entry.text;
    }
    for (auto& text : table) {
        if (text == nullptr) {
            text = "";
        }
    }
    return table;
}

constexpr auto kTable = BuildTable();

}  // namespace

// Negative or too-large ids give null. An id inside the table without an entry, such as 120, gives
// an empty string.
const char* MultilingualGui::GetText(int id) {
    if (id < 0 || id >= kTextCount) {
        return nullptr;
    }
    return kTable[id];
}
