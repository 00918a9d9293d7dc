#include "app/driver_path.h"
#include "app/program.h"
#include "driver/host/host_glue.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    ProvideKernelInterfaceGlue({&pelmix_host::Start, &pelmix_host::Request});
    return RunArdentis(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
}
