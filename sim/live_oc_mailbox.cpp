// The Intel overclocking mailbox at MSR 0x150. A command is written with the run bit (63)
// set; the mailbox then reads busy for reply-busy reads and afterwards answers with the
// completion code in bits 39..32 and the reply data in bits 31..0, the command's parameter
// bytes kept. Before any command it holds the completion code of an earlier one (code=) and
// reads busy for busy-reads reads (busy-reads=always: it never becomes idle).
//   msr 0x150 live oc-mailbox [code=0x1F] [busy-reads=N|always] [reply=0x...] [reply-code=0]
//                             [reply-busy=1]
#include <limits>

#include "sim/live_register.h"

namespace sim {

namespace {

constexpr unsigned kCodeShift = 32;
constexpr uint64_t kCodeMask = 0xFFull << kCodeShift;
constexpr uint64_t kDataMask = 0xFFFFFFFFull;
constexpr uint64_t kRunBusy = 1ull << 63;
constexpr uint64_t kNeverIdle = std::numeric_limits<uint64_t>::max();

class OcMailbox : public LiveRegister {
public:
    explicit OcMailbox(const LiveParams& p)
        : value_(p.Integer("code", 0) << kCodeShift & kCodeMask),
          busyReads_(p.Text("busy-reads", "0") == "always" ? kNeverIdle : p.Integer("busy-reads", 0)),
          replyData_(p.Integer("reply", 0) & kDataMask),
          replyCode_(p.Integer("reply-code", 0) & 0xFF),
          replyBusy_(p.Integer("reply-busy", 1)) {}

    uint64_t Read(const LiveContext&) override {
        if (busyReads_ > 0) {
            if (busyReads_ != kNeverIdle) busyReads_--;
            return value_ | kRunBusy;
        }
        return value_;
    }

    bool Write(const LiveContext&, uint64_t value) override {
        if (!(value & kRunBusy)) {
            value_ = value;
            return true;
        }
        // The command runs: the reply keeps the parameter bytes and replaces code and data.
        value_ = (value & ~(kRunBusy | kCodeMask | kDataMask)) | replyCode_ << kCodeShift | replyData_;
        if (busyReads_ != kNeverIdle) busyReads_ = replyBusy_;
        return true;
    }

private:
    uint64_t value_;
    uint64_t busyReads_;
    uint64_t replyData_;
    uint64_t replyCode_;
    uint64_t replyBusy_;
};

const bool ocMailboxRegistered = RegisterLiveKind("oc-mailbox", [](const LiveParams& p, int) {
    return std::make_unique<OcMailbox>(p);
});

}  // namespace

}  // namespace sim
