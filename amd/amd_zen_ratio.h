// Multiplier and voltage fields of the Zen hardware P-state registers (AMD PPR, MSRs
// C001_0064h-006Bh "P-state" and C001_0293h "Hardware P-state status").
#pragma once

#include <cstdint>

inline constexpr uint32_t MSR_AMD_PSTATE_0 = 0xC0010064;
inline constexpr uint32_t MSR_AMD_HW_PSTATE_STATUS = 0xC0010293;
    inline constexpr unsigned HW_PSTATE_VID_SHIFT = 14;  // bits 21:14: VID in 6.25 mV steps below 1.55 V
    inline constexpr uint32_t HW_PSTATE_VID_MASK = 0xFF;

// Multiplier x 1000 of a P-state value. Before family 1Ah: FID (bits 7:0) x 0.25, divided by
// DID / 8 (bits 13:8) when DID is above 8; from family 1Ah: bits 11:0 in steps of 0.05, 0 up
// to 15.
int64_t DecodeZenRatio(uint64_t value, uint16_t family);
// Microvolts of the VID field of the hardware P-state status.
int64_t DecodeZenVoltage(uint64_t value);
