// Feeds arbitrary MP configuration tables to the reader. The driver hands over exactly the
// base length the table claims, so every input becomes a buffer of its own size whose length
// field (offset 4) says that size; the sanitizers then catch any read past the table.
#include "diagnostics/imps.h"

#include "tests/support/stub_kernel_mode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

class FuzzKernel : public StubKernelMode {
public:
    FuzzKernel(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t* ReadImps() override {
        // The driver client never returns 4 bytes or less.
        if (size_ <= 4) {
            return nullptr;
        }
        auto* table = new uint8_t[size_];
        std::memcpy(table, data_, size_);
        table[4] = static_cast<uint8_t>(size_);
        if (size_ > 5) {
            table[5] = static_cast<uint8_t>(size_ >> 8);
        }
        return table;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFF) {
        return 0;  // the base length is 16 bits
    }
    FuzzKernel kernel(data, size);
    Imps imps(&kernel);
    ImpsProcessor entry;
    for (int n = 0; imps.GetProcessor(n, &entry); ++n) {
    }
    return 0;
}
