// Locks of this test binary live under names of its own: "ArdentisTest<pid>_" in front of
// every lock name, so that neither other test runs nor hardware tools on the machine contend
// with the tests (or see their locks). Forked children keep their parent's prefix.
#include "platform/cpuid_mutex.h"

#include <string>

#include <unistd.h>

const char* CPUIDMutexNamePrefix() {
    static const std::string prefix = "ArdentisTest" + std::to_string(getpid()) + "_";
    return prefix.c_str();
}
