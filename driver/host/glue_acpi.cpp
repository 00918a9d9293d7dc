// ACPI tables from sysfs: "FACP", "HPET", "MCFG"; further instances of a signature are named
// with a number ("SSDT1", "SSDT2", ...), and a lone table may be named either way.
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "driver/host/acpi_tables.h"
#include "driver/host/host_paths.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

namespace {

constexpr size_t kSignatureBytes = 4;
constexpr size_t kHeaderBytes = 36;
constexpr size_t kLengthOffset = 4;
// The size limit handed to ReadSmallFile for one table file, 16 MiB.
constexpr size_t kLargestTable = 16u << 20;

// Accepts four characters, each an uppercase letter, digit or underscore; the caller has already
// checked that four are present.
bool IsSignature(const char* signature) {
    for (size_t i = 0; i < kSignatureBytes; ++i) {
        const char c = signature[i];
        const bool fits = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!fits) {
            return false;
        }
    }
    return true;
}

// The file's bytes when they are one whole table of that signature.
std::unique_ptr<std::vector<uint8_t>> ReadTable(const std::string& name, const char* signature) {
    const std::string bytes = ReadSmallFile((kAcpiTablesDirectory + name).c_str(), kLargestTable);
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), signature, kSignatureBytes) != 0) {
        return nullptr;
    }
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + kLengthOffset, sizeof(length));
    // The header's length at offset 4 sets the table's size. It must cover the header and fit in
    // the file, and bytes past it are dropped, so a 100-byte file with length 80 gives 80 bytes.
    if (length < kHeaderBytes || length > bytes.size()) {
        return nullptr;
    }
    return std::make_unique<std::vector<uint8_t>>(bytes.begin(), bytes.begin() + length);
}

}  // namespace

const std::vector<uint8_t>* AcpiTable(const char* signature, unsigned instance) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<std::vector<uint8_t>>> kept;
    // strnlen looks at four characters only, so a longer signature passes and only its first four
    // are used.
    if (signature == nullptr || strnlen(signature, kSignatureBytes) != kSignatureBytes || !IsSignature(signature)) {
        return nullptr;
    }
    const std::string base(signature, kSignatureBytes);
    const std::string numbered = base + std::to_string(instance + 1);
    std::lock_guard<std::mutex> guard(lock);
    // Instance 0 tries the bare name, then the name with 1. Instance 2 of SSDT tries SSDT3 only,
    // twice, and the second lookup hits the cache.
    for (const std::string& name : {instance == 0 ? base : numbered, numbered}) {
        auto known = kept.find(name);
        if (known == kept.end()) {
            // Misses are kept as null too, so each file is read at most once. Entries are never
            // removed, so returned pointers stay valid.
            known = kept.emplace(name, ReadTable(name, signature)).first;
        }
        if (known->second) {
            return known->second.get();
        }
    }
    return nullptr;
}

}  // namespace pelmix_host

extern "C" int pelmix_acpi_get_table(const char* signature, u32 instance, const void** table) {
    if (table == nullptr) {
        return -EINVAL;
    }
    const std::vector<uint8_t>* found = pelmix_host::AcpiTable(signature, instance);
    if (found == nullptr) {
        return -ENOENT;
    }
    *table = found->data();
    return 0;
}
