// A scripted AMD machine behind IKernelMode for the program's build of the SMU mailbox
// library: vendor and CPUID identification, the nodes' root-complex buses at 0x84 of
// 00:18.0, 00:19.0 ..., and a scripted SMU per bus answering SendSmuMessage.
#pragma once

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_kernel_mode.h"
#include "support/fake_smu.h"
#include "platform/trace.h"

class FakeAmdMachine : public FakeKernelMode {
public:
    std::string vendor = "AuthenticAMD";
    uint32_t signature = 0x870F10;  // Matisse
    uint32_t pkgType = 0;
    uint32_t nodesPerPackage = 1;
    std::vector<uint32_t> nodeBuses{0};  // node i: the dword at 0x84 of 00:(18h + i).0
    bool failNodeReads = false;          // configuration reads of the nodes fail
    std::map<uint32_t, smutest::FakeSmu*> smus;  // by bus
    int messagesSent = 0;

    FakeAmdMachine() {
        cpuid = [this](CpuRegisters* r, uint32_t leaf, uint32_t) { return Identify(r, leaf); };
        readPci = [this](PciConfigRequest* r) { return ReadNode(r); };
    }

    uint32_t SendSmuMessage(uint32_t msg, uint32_t* args, uint32_t bus, uint32_t cmd, uint32_t rsp,
                            uint32_t argsAddress) override {
        ++messagesSent;
        auto it = smus.find(bus);
        if (it == smus.end() || !it->second->Owns(cmd, rsp, argsAddress)) return smutest::kNoAnswer;
        return it->second->Exchange(msg, args);
    }

private:
    bool Identify(CpuRegisters* r, uint32_t leaf) {
        *r = CpuRegisters{};
        switch (leaf) {
        case 0:
            r->eax = 0x10;
            std::memcpy(&r->ebx, vendor.data(), 4);
            std::memcpy(&r->edx, vendor.data() + 4, 4);
            std::memcpy(&r->ecx, vendor.data() + 8, 4);
            return true;
        case 1: r->eax = signature; return true;
        case 0x80000001: r->ebx = pkgType << 28; return true;
        case 0x8000001E: r->ecx = (nodesPerPackage - 1) << 8; return true;
        default: return false;
        }
    }

    bool ReadNode(PciConfigRequest* r) {
        if (failNodeReads || r->bus != 0 || r->function != 0 || r->offset != 0x84 || r->device < 0x18) return false;
        const uint32_t node = r->device - 0x18;
        r->value = node < nodeBuses.size() ? nodeBuses[node] : 0xFFFFFFFF;
        r->valid = true;
        return true;
    }
};

// Lines written to standard error while fn runs.
template <typename Fn>
std::vector<std::string> StderrLinesOf(Fn fn) {
    ardentis::EnableTrace(true);  // the library's trace lines are what the tests read
    testing::internal::CaptureStderr();
    fn();
    std::istringstream text(testing::internal::GetCapturedStderr());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}
