// The latest copy of one SMU power-management table: its version, the entries as floats and
// the layout of its per-core arrays. The Zen package keeps one per table of every SMU,
// refreshes it once a second and hands it to the register dump.
#pragma once

#include "amd/pm_table_layout.h"
#include "model/info_field.h"

#include <cstdint>
#include <memory>
#include <string>

struct PmTableBuffer;

class PmTableInfo : public InfoField {
public:
    // bus: the PCI bus of the node's root complex (the SMU's bus); index: the table index of
    // that SMU (0 for its first table).
    PmTableInfo(uint32_t bus, uint32_t index);
    ~PmTableInfo() override;

    // Takes a table read with AmdReadPmTable ({u32 size, u32 version} and the entries). The
    // first table holding entries fixes the entry count; later tables refresh the values (as
    // many as they carry, at most that count) and, with a new version, the layout.
    void Store(const PmTableBuffer& buffer);

    // "AMD PM Table on Bus ..." and one line per entry; empty while no entries are held.
    std::string ToString() override;
    bool IsValid() override;

    uint32_t GetVersion() const { return version; }
    uint32_t GetBus() const { return bus; }
    uint32_t GetIndex() const { return index; }
    const PmTableLayout& GetLayout() const { return layout; }
    const float* GetData() const { return data.get(); }
    uint32_t GetLength() const { return length; }

private:
    uint32_t version = 0;
    uint32_t bus;
    uint32_t index;
    std::unique_ptr<float[]> data;
    uint32_t length = 0;
    PmTableLayout layout = kUnsupportedPmTableLayout;
};
