#include "platform/trace.h"

namespace ardentis {

void Trace(const char* /*format*/, ...) {}

}  // namespace ardentis
