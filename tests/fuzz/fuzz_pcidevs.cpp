// Reads arbitrary bytes as a device description file and names a few functions from it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "diagnostics/description_file.h"
#include "diagnostics/description_line.h"

namespace {

// Walks the description lists the way naming a function does, touching every text.
size_t Touch(CDynamicList<CVendorDescription>& vendors) {
    size_t total = 0;
    for (vendors.MoveFirst(); vendors.IsValid(); vendors.MoveNext()) {
        total += std::strlen(vendors.Current()->GetRecord()->text);
        CDynamicList<CDeviceDescription>& devices = vendors.Current()->Devices();
        for (devices.MoveFirst(); devices.IsValid(); devices.MoveNext()) {
            total += std::strlen(devices.Current()->GetRecord()->text);
        }
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every line on its own, as the loader sees it.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty()) {
        size_t end = input.find('\n');
        (void)ardentis::ParseDescriptionLine(input.substr(0, end));
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }

    // The whole input as a file.
    if (size == 0) return 0;
    std::string copy(reinterpret_cast<const char*>(data), size);
    std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
    if (file == nullptr) return 0;
    CDynamicList<CVendorDescription> vendors;
    ardentis::ReadDescriptions(file, vendors);
    std::fclose(file);
    volatile size_t sink = Touch(vendors);
    (void)sink;
    return 0;
}
