// The display's texts by id.
#pragma once

#include "platform/singleton.h"

class IMultilingualGui {
public:
    // The text of that id, or null for an id outside the table.
    virtual const char* GetText(int id) = 0;

protected:
    ~IMultilingualGui() = default;
};

// Text ids the display uses.
enum GuiText : int {
    kTextCpuid = 108,
    kTextTdp = 110,
    kTextPlatform = 111,
    kTextModel = 112,
    kTextLithography = 113,
    kTextFrequency = 114,
    kTextRevision = 115,
    kTextTjMax = 116,
    kTextTCaseMax = 117,
    kTextPower = 118,
    kTextVid = 119,
    kTextProcessorInformation = 121,
    kTextMin = 122,
    kTextMax = 123,
    kTextPackageHeader = 127,
    kTextLoad = 194,
    kTextWatts = 197,
    kTextMHz = 210,
    kTextVolts = 215,
    kTextAvg = 249,
    kTextEffectiveClock = 250,
};

class MultilingualGui : public IMultilingualGui, public Singleton<MultilingualGui> {
public:
    const char* GetText(int id) override;
    // Number of ids in the table (0 .. kTextCount - 1).
    static constexpr int kTextCount = 259;
};
