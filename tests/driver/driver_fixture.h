// A fixture that loads the driver core on a simulated machine, as loading the module would,
// and sends requests through the dispatch by request code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/sim.h"

extern "C" {
#include "driver/cpu-vendor.h"
#include "driver/ioctl_handler.h"
#include "driver/Misc.h"
#include "driver/pelmix_core.h"
#include "driver/pelmix_ioctl.h"
#include "driver/pelmix_status.h"
}

class DriverTest : public ::testing::Test {
protected:
    void TearDown() override { Unload(); }

    // Loads machine (a name or description text when it has a newline) and the core on it.
    void Load(const std::string& machine)
    {
        Unload();
        std::string error;
        bool loaded = machine.find('\n') == std::string::npos ? sim::LoadMachine(machine, &error)
                                                               : sim::LoadMachineText(machine, &error);
        ASSERT_TRUE(loaded) << error;
        sim::SetCurrentCpu(0);
        sim::ClearLog();
        init_blob();
        loaded_ = true;
    }

    // Unloads the core; the next Load starts from the state of a fresh module.
    void Unload()
    {
        sim::ClearFaults();
        if (!loaded_)
            return;
        deinit_blob();
        ResetMiscState();
        ResetCpuVendorState();
        loaded_ = false;
    }

    static uint32_t Request(uint32_t code, void* record) { return pelmix_dispatch(code, record); }

    // A request record of size bytes holding the given u32 fields from offset 0.
    static std::vector<uint8_t> Record(std::vector<uint32_t> fields, size_t size = 0)
    {
        std::vector<uint8_t> bytes(std::max(size, fields.size() * 4));
        std::memcpy(bytes.data(), fields.data(), fields.size() * 4);
        return bytes;
    }

    static uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }

    static uint64_t U64At(const std::vector<uint8_t>& bytes, size_t offset)
    {
        uint64_t value;
        std::memcpy(&value, bytes.data() + offset, 8);
        return value;
    }

    // Captured log lines containing text.
    static int LogCount(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : sim::LogLines())
            count += line.find(text) != std::string::npos;
        return count;
    }

private:
    bool loaded_ = false;
};
