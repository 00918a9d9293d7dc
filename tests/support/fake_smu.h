// A scripted SMU for the mailbox library's tests: one SMN register space with one mailbox
// (cmd / rsp / args). Writing cmd runs the message: its scripted reply fills the argument
// registers and the response register. Reached at register level (the driver core's SMN
// accesses) or a whole exchange at a time (IKernelMode::SendSmuMessage).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "support/smu_mailbox_addresses.h"

namespace smutest {

constexpr uint32_t kResponseDone = 1;
constexpr uint32_t kResponseUnknownMessage = 0xFE;
constexpr uint32_t kResponsePrerequisite = 0xFD;
constexpr uint32_t kNoAnswer = 0x80000011;
constexpr int kArgCount = 6;
using Args = std::array<uint32_t, kArgCount>;

struct Reply {
    Args args{};                  // written to the argument registers
    std::function<Args(const Args& in)> answer;  // when set, computes them from the input
    uint32_t response = kResponseDone;
    int prerequisiteRefusals = 0;  // answers 0xFD this many times first
    std::function<void()> effect;  // runs when the message is answered with "done"
};

struct Message {
    uint32_t msg;
    Args args;
};

class FakeSmu {
public:
    explicit FakeSmu(const ardentis::test::SmuMailboxAt& mailbox)
        : cmd_(mailbox.cmd), rsp_(mailbox.rsp), args_(mailbox.args) {}

    std::map<uint32_t, Reply> replies;
    bool silent = false;  // never answers: the response register stays as written
    std::vector<Message> received;
    int rspReadsBeforeFirstMessage = -1;  // -1 until the first message arrives

    bool Owns(uint32_t cmd, uint32_t rsp, uint32_t args) const {
        return cmd == cmd_ && rsp == rsp_ && args == args_;
    }

    void SetResponse(uint32_t value) { registers_[rsp_] = value; }

    uint32_t Read(uint32_t address) {
        if (address == rsp_ && received.empty()) ++rspReadsSoFar_;
        auto it = registers_.find(address);
        return it == registers_.end() ? 0 : it->second;
    }

    void Write(uint32_t address, uint32_t value) {
        registers_[address] = value;
        if (address == cmd_) Run(value);
    }

    // One whole exchange, as SendSmuMessage does it: 0 for "done", the response otherwise.
    uint32_t Exchange(uint32_t msg, uint32_t* args) {
        SetResponse(0);
        for (int i = 0; i < kArgCount; ++i) registers_[args_ + 4 * i] = args[i];
        Write(cmd_, msg);
        const uint32_t response = registers_[rsp_];
        if (response == 0) return kNoAnswer;
        for (int i = 0; i < kArgCount; ++i) args[i] = registers_[args_ + 4 * i];
        return response == kResponseDone ? 0 : response;
    }

    // Messages received, in order, by id only.
    std::vector<uint32_t> MessageIds() const {
        std::vector<uint32_t> ids;
        for (const Message& m : received) ids.push_back(m.msg);
        return ids;
    }

private:
    void Run(uint32_t msg) {
        Message m{msg, {}};
        for (int i = 0; i < kArgCount; ++i) m.args[i] = registers_[args_ + 4 * i];
        if (received.empty()) rspReadsBeforeFirstMessage = rspReadsSoFar_;
        received.push_back(m);
        if (silent) return;
        auto it = replies.find(msg);
        if (it == replies.end()) {
            registers_[rsp_] = kResponseUnknownMessage;
            return;
        }
        Reply& reply = it->second;
        if (reply.prerequisiteRefusals > 0) {
            --reply.prerequisiteRefusals;
            registers_[rsp_] = kResponsePrerequisite;
            return;
        }
        const Args out = reply.answer ? reply.answer(m.args) : reply.args;
        for (int i = 0; i < kArgCount; ++i) registers_[args_ + 4 * i] = out[i];
        registers_[rsp_] = reply.response;
        if (reply.response == kResponseDone && reply.effect) reply.effect();
    }

    uint32_t cmd_, rsp_, args_;
    std::map<uint32_t, uint32_t> registers_;
    int rspReadsSoFar_ = 0;
};

// The replies of a Zen 2 desktop SMU (Matisse): table base by message 0x06, version by 0x08,
// poll by 0x05 (which runs onPoll).
inline void ScriptMatisse(FakeSmu& smu, uint64_t base, uint32_t version, std::function<void()> onPoll = {}) {
    smu.replies[0x06].args = {static_cast<uint32_t>(base), static_cast<uint32_t>(base >> 32), 0, 0, 0, 0};
    smu.replies[0x08].args = {version, 0, 0, 0, 0, 0};
    smu.replies[0x05].effect = std::move(onPoll);
}

// An APU SMU (Raven Ridge, Picasso, Dali): two halves of each table's base by messages 0x0A
// and 0x0B (argument 3 for table 1, 5 for table 2), version by 0x0C, poll by 0x3D.
inline void ScriptRaven(FakeSmu& smu, uint32_t baseHigh, uint32_t baseLow1, uint32_t baseLow2, uint32_t version) {
    smu.replies[0x0A].args = {baseHigh, 0, 0, 0, 0, 0};
    // 0x0B answers the low half of the table its argument names.
    smu.replies[0x0B].answer = [baseLow1, baseLow2](const Args& in) {
        return Args{in[0] == 5 ? baseLow2 : baseLow1, 0, 0, 0, 0, 0};
    };
    smu.replies[0x0C].args = {version, 0, 0, 0, 0, 0};
    smu.replies[0x3D] = Reply{};
}

}  // namespace smutest
