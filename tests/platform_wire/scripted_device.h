// The device end of "/dev/pelmix_drv" for tests of the driver client. The test binary replaces
// open/open64/openat/__open_2, ioctl, close and stat/stat64/__xstat for that one path; every
// request is recorded (code, open flags, the record bytes the driver would read) and answered
// from the test's script. Every other path goes to the C library.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ardentis::test {

struct DriverCall {
    uint32_t code = 0;
    int openFlags = 0;
    std::vector<uint8_t> in;  // the bytes the driver reads from the record
};

struct DriverReply {
    int result = 0;            // what ioctl returns: 0 success, -1 failure
    std::vector<uint8_t> out;  // written over the start of the record
};

class ScriptedDevice {
public:
    static ScriptedDevice& Get();

    // Node present, no script, empty logs.
    void Reset();
    void SetNodePresent(bool present);
    // Answers every request; without one, queued replies are used in order, then failures.
    void SetHandler(std::function<DriverReply(const DriverCall&)> handler);
    void Queue(DriverReply reply);
    void ClearLog();

    std::vector<DriverCall> Calls();
    int StatCalls();
    int OpenAttempts();
    int OpenDescriptors();  // opened and not yet closed

    // Called by the replaced C library functions.
    bool NodePresent();
    void CountStat();
    int Open(int flags);
    bool IsDeviceDescriptor(int fd);
    int Ioctl(int fd, unsigned long code, void* record);
    void Close(int fd);

private:
    ScriptedDevice() = default;
};

// The number of record bytes the driver reads for a request code.
size_t DriverInputSize(uint32_t code);

// Little-endian byte helpers for building and checking records.
void PutLe32(std::vector<uint8_t>& bytes, uint32_t value);
void PutLe64(std::vector<uint8_t>& bytes, uint64_t value);
std::vector<uint8_t> Le32s(std::initializer_list<uint32_t> values);
uint32_t GetLe32(const std::vector<uint8_t>& bytes, size_t offset);

}  // namespace ardentis::test
