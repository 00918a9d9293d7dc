/*
 * Sets the node up once without calling the base Initialize, so it gets no core records, no limit
 * descriptor and no mailbox messages.
 */
#include "amd/amd_carrizo_apu_node.h"

namespace {

constexpr uint32_t kThermalBlockBytes = 256;
constexpr uint32_t kIndexRegister = 0xB8;
constexpr uint32_t kDataRegister = 0xBC;

}  // namespace

bool AmdCarrizoApuNode::Initialize() {
    if (initialized) {
        return true;
    }
    // Added first, because RegisterSmnRegister fails while no block starts at the thermal base.
    AddBlock(kThermalBlock, kThermalBlockBytes, kIndexRegister, kDataRegister);
    RegisterSmnRegister(kThermalBlock, kCurrentTemperature);
    RegisterSmnRegister(kThermalBlock, kThermalRegisterE4);
    initialized = true;
    return true;
}
