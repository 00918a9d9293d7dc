/*
 * Reads the processor's identification from standard CPUID leaves. Leaf 0 gives the vendor text
 * and the highest basic leaf, and leaf 1 gives the signature, decoded into family, model and
 * stepping. The extended leaves give the highest extended leaf, the package type and the brand
 * text from three consecutive leaves. Each step runs only when earlier answers show that its leaf
 * exists, and a failed request leaves its fields at their defaults.
 */
#include "model/cpu_identification.h"

#include "platform/kernel_mode.h"

#include <cstring>

namespace {

constexpr uint32_t kLeafVendor = 0x0;
constexpr uint32_t kLeafSignature = 0x1;
constexpr uint32_t kLeafMaxExtended = 0x80000000;
constexpr uint32_t kLeafExtendedSignature = 0x80000001;
constexpr uint32_t kLeafBrandFirst = 0x80000002;
constexpr uint32_t kBrandLeaves = 3;

// Signature 0x906EA gives base family 6 plus extended family 0, so family 6; model (9 << 4) | 0xE
// = 0x9E; stepping 0xA.
void DecodeSignature(CpuIdentification& id) {
    const auto s = static_cast<uint32_t>(id.signature);
    const uint32_t baseFamily = (s >> 8) & 0xF;
    const uint32_t extendedFamily = (s >> 20) & 0xFF;
    const uint32_t baseModel = (s >> 4) & 0xF;
    const uint32_t extendedModel = (s >> 16) & 0xF;
    id.family = static_cast<uint16_t>(baseFamily + extendedFamily);
    id.model = static_cast<uint8_t>((extendedModel << 4) | baseModel);
    id.stepping = static_cast<uint8_t>(s & 0xF);
}

// Removes only spaces at both ends; an empty text or one made only of spaces gives an empty
// string.
std::string Trimmed(const char* text) {
    std::string s(text);
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

}  // namespace

void ReadCpuIdentification(IKernelMode* kernel, CpuIdentification& id) {
    // Resets the record first so that a missing kernel or a failed leaf leaves zeroes and empty
    // strings instead of older values.
    id = CpuIdentification{};
    if (kernel == nullptr) {
        return;
    }
    CpuRegisters regs;
    uint32_t maxLeaf = 0;
    if (kernel->Cpuid(0, &regs, kLeafVendor, 0)) {
        maxLeaf = regs.eax;
        // The vendor text is the 12 bytes of EBX, EDX and ECX in that order with no terminator, so
        // assign copies exactly 12 characters.
        char vendor[12];
        std::memcpy(vendor, &regs.ebx, 4);
        std::memcpy(vendor + 4, &regs.edx, 4);
        std::memcpy(vendor + 8, &regs.ecx, 4);
        id.vendor.assign(vendor, sizeof vendor);
    }
    // Leaf 1 is requested only when leaf 0 answered with a nonzero highest leaf.
    if (maxLeaf != 0 && kernel->Cpuid(0, &regs, kLeafSignature, 0)) {
        id.signature = regs.eax;
        DecodeSignature(id);
        id.packageType = -1;
    }
    if (kernel->Cpuid(0, &regs, kLeafMaxExtended, 0)) {
        id.maxExtendedLeaf = regs.eax;
    }
    if (id.maxExtendedLeaf > kLeafMaxExtended && kernel->Cpuid(0, &regs, kLeafExtendedSignature, 0)) {
        // Decodes the stored leaf 1 signature again, so family, model and stepping stay those of
        // leaf 1; only the package type comes from this leaf.
        DecodeSignature(id);
        id.packageType = regs.ebx >> 28;
    }
    // The brand needs leaves 0x80000002 through 0x80000004, so the highest extended leaf must be
    // above 0x80000003.
    if (id.maxExtendedLeaf > kLeafBrandFirst + 1) {
        // Zero-filled with one spare byte, so the text stays terminated when all 48 bytes are used
        // and reads as empty where a leaf failed.
        char brand[16 * kBrandLeaves + 1] = {};
        for (uint32_t i = 0; i < kBrandLeaves; ++i) {
            CpuRegisters leaf;
            if (kernel->Cpuid(0, &leaf, kLeafBrandFirst + i, 0)) {
                std::memcpy(brand + 16 * i, &leaf.eax, 4);
                std::memcpy(brand + 16 * i + 4, &leaf.ebx, 4);
                std::memcpy(brand + 16 * i + 8, &leaf.ecx, 4);
                std::memcpy(brand + 16 * i + 12, &leaf.edx, 4);
            }
        }
        id.brand = Trimmed(brand);
    }
}
