#include "engine/via_thread_record.h"

#include <initializer_list>

void ViaThreadRecord::RegisterSlots() {
    registerList.Clear();
    // 0x1B, 0x2A, 0xCD, 0x198, 0x10A, 0x199, 0x1107/0x110F, 0x147, 0x19A, 0x110A, 0x1147,
    // 0x1153, 0x1154, 0x1423.
    for (GPRegInfo* slot : {&apicBaseMsr, &powerOnConfigMsr, &fsbFrequencyMsr, &perfStatus, &msr10A, &perfControl,
                            &powerStatus, &msr147, &clockModulation, &msr110A, &msr1147, &msr1153, &msr1154,
                            &temperatureMsr}) {
        registerList.Add(slot, false);
    }
}
