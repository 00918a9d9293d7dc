// Where the program finds its device description file.
#pragma once

#include <string>

namespace ardentis {

inline constexpr const char* kDescriptionFileName = "pcidevs.txt";

// The directory of the running executable (the link "/proc/self/exe", cut after its last '/')
// followed by "pcidevs.txt"; empty when the link cannot be read whole.
std::string DescriptionFilePath();

}  // namespace ardentis
