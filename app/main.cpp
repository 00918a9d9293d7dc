#include "app/driver_path.h"
#include "app/program.h"
#include "driver/host/host_glue.h"
#include "platform/standard_descriptors.h"

#include <string>
#include <vector>

namespace {

// Runs before every static initialiser of the program (the lock objects are opened during
// static initialisation), so that none of them can take descriptor 0, 1 or 2.
__attribute__((constructor(101))) void OpenStandardDescriptorsFirst() {
    ardentis::OpenClosedStandardDescriptors();
}

}  // namespace

int main(int argc, char** argv) {
    ProvideKernelInterfaceGlue({&pelmix_host::Start, &pelmix_host::Request});
    return RunArdentis(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
}
