/*
 * Each description copies its text into a record it owns and frees that copy on destruction;
 * GetRecord hands out a pointer into the record, valid only while the object lives.
 */
#include "diagnostics/device_description.h"

#include "diagnostics/description_text.h"

CDeviceDescription::CDeviceDescription(uint32_t id, uint32_t revision, uint32_t subsystem,
                                       std::string_view text) {
    record_.id = id;
    record_.revision = revision;
    record_.subsystem = subsystem;
    record_.text = ardentis::CopyText(text);
}

CDeviceDescription::~CDeviceDescription() { ardentis::FreeText(record_.text); }

DeviceDescriptionRecord* CDeviceDescription::GetRecord() { return &record_; }

CVendorDescription::CVendorDescription(uint32_t id, std::string_view text)
    : CDeviceDescription(id, 0, 0, text) {}
