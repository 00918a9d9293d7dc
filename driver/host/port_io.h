// Port input with the kernel's permission for this thread (ioperm), asked once per thread and
// port range.
#pragma once

namespace pelmix_host {

// 0 when the kernel grants port access to this process, else the errno of its refusal (EPERM
// on a locked-down kernel or without CAP_SYS_RAWIO). Asks for and gives back one port.
int PortAccessError();

}  // namespace pelmix_host
