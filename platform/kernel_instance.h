// The process-wide driver client, as the interface every hardware reader uses.
#pragma once

class IKernelMode;

IKernelMode* KernelInstance();
