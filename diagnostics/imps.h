// Imps: the MP configuration table read through the driver, split into typed entry lists.
#pragma once

#include "diagnostics/imps_entries.h"
#include "engine/dynamic_list.h"

#include <cstdint>

class IKernelMode;

class Imps {
public:
    // The process-wide reader over the driver client, created on first call.
    static Imps& Instance();

    // Reads the table at once (Load).
    explicit Imps(IKernelMode* kernel);
    virtual ~Imps();

    Imps(const Imps&) = delete;
    Imps& operator=(const Imps&) = delete;

    // Reads the table again and replaces what an earlier read found. No table: all empty.
    void Load();

    // Copies the n-th enabled processor entry (table order, from 0); false when there are
    // not that many.
    bool GetProcessor(int n, ImpsProcessor* out);

    const ImpsHeader& GetHeader() const { return header_; }
    CDynamicList<ImpsProcessor>& GetProcessors() { return processors_; }
    CDynamicList<ImpsBus>& GetBuses() { return buses_; }
    CDynamicList<ImpsIoApic>& GetIoApics() { return ioApics_; }
    CDynamicList<ImpsIoInterruptAssignment>& GetIoInterrupts() { return ioInterrupts_; }
    CDynamicList<ImpsLocalInterruptAssignment>& GetLocalInterrupts() { return localInterrupts_; }

private:
    void Parse(const uint8_t* table);

    IKernelMode* kernel_;
    // Destroyed in reverse order: local interrupts first, processors last.
    CDynamicList<ImpsProcessor> processors_;
    CDynamicList<ImpsBus> buses_;
    CDynamicList<ImpsIoApic> ioApics_;
    CDynamicList<ImpsIoInterruptAssignment> ioInterrupts_;
    CDynamicList<ImpsLocalInterruptAssignment> localInterrupts_;
    ImpsHeader header_{};
};
