// The engine for the machine's processor vendor.
#pragma once

#include <memory>

class CArdentis;
class IKernelMode;

// "GenuineIntel": a CIntel on kernel; "CentaurHauls": a CVIA. Every other vendor: null. Not
// initialised.
std::unique_ptr<CArdentis> CreateEngine(IKernelMode* kernel);
