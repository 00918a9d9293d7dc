// The engine for the machine's processor vendor.
#pragma once

#include <memory>

class CArdentis;
class IKernelMode;

// "GenuineIntel": a CIntel on kernel. Every other vendor (VIA/Centaur included, whose engine
// is not part of this build yet): null. Not initialised.
std::unique_ptr<CArdentis> CreateEngine(IKernelMode* kernel);
