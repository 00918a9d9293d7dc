// One node of an AMD processor: its root complex and the PCI functions of its northbridge or
// data fabric, as node discovery found them.
#pragma once

#include "platform/kernel_mode.h"

struct AmdNodeRecord {
    // The node's host bridge: bus = its bus number, device 0, function 0, offset 0, value = its
    // vendor/device dword, valid set. All zero for processors that need no root complex.
    PciConfigRequest rootComplex;
    // Device 0x18 + node number on bus 0. Copies of the discovery read of function 0 (offset 0x84)
    // with only the function number replaced; users set their own offset.
    PciConfigRequest function1;
    PciConfigRequest function3;  // miscellaneous control: temperature and thermal control
    PciConfigRequest function4;
    PciConfigRequest function5;
};
