// The SMU messages of a node: the generation's list, sent once through the mailboxes the SMU
// mailbox library names for the node's codename, and the replies kept for lookup.
#include "amd/amd_cpu_node.h"

#include "amd/amd_mailbox_messages.h"
#include "smu/amd-mailbox-kernel.h"
#include "smu/amd-mailbox.h"

#include <algorithm>
#include <iterator>

namespace {

// Routes the library's hardware access through the node's kernel while it lives.
class MailboxKernelScope {
public:
    // Installs the node's kernel and remembers the one it replaces, to restore it on destruction.
    explicit MailboxKernelScope(IKernelMode* kernel) : previous(ardentis::UseAmdMailboxKernel(kernel)) {}
    // Runs on every return path of BuildMailboxMessages, including the early ones.
    ~MailboxKernelScope() { ardentis::UseAmdMailboxKernel(previous); }
    MailboxKernelScope(const MailboxKernelScope&) = delete;
    MailboxKernelScope& operator=(const MailboxKernelScope&) = delete;

private:
    IKernelMode* previous;
};

// Any type other than HSMP and MP1 selects the RSMU mailbox.
const SmuMailbox& MailboxOfType(const AmdSmu& smu, uint32_t type) {
    switch (type) {
        case kAmdMailboxHsmp:
            return smu.hsmp;
        case kAmdMailboxMp1:
            return smu.mp1;
        default:
            return smu.rsmu;
    }
}

}  // namespace

bool AmdCpuNode::BuildMailboxMessages() {
    // Comes first, so the library's initialisation and the mailbox setup already go through the
    // node's kernel.
    const MailboxKernelScope scope(kernel);
    InitializeAmdSmuMailboxes();
    // A negative package type means no mailbox setup and no messages.
    if (identification.packageType < 0) {
        return false;
    }
    AmdSmu smu{};
    if (InitializeAmdSmuMailbox(static_cast<u32>(identification.signature),
                                static_cast<u32>(identification.packageType), nodeRecord.rootComplex.bus,
                                &smu) != 0) {
        return false;
    }
    // Only the first input word is set; the other five stay zero, and LookupMailboxReply compares
    // them too. The multimap keeps messages of the same type in insertion order.
    for (const AmdMailboxMessage& listed : AmdMailboxMessagesFor(GetKey(), identification.packageType)) {
        const SmuMailbox& mailbox = MailboxOfType(smu, listed.mailbox);
        MailboxData message;
        message.messageId = listed.messageId;
        message.input[0] = listed.firstArgument;
        message.cmd = mailbox.cmd;
        message.rsp = mailbox.rsp;
        message.args = mailbox.args;
        mailboxes.emplace(listed.mailbox, message);
    }
    // Every message is sent once here. Later sends happen only through Update, for flagged
    // messages.
    for (auto& [type, message] : mailboxes) {
        SendMessage(message, kernel);
    }
    return true;
}

void AmdCpuNode::SendMessage(MailboxData& message, IKernelMode* through) {
    // The call replies in the same array it reads from, so the input is copied into the output
    // first. The input array stays untouched for lookups.
    std::copy(std::begin(message.input), std::end(message.input), message.output);
    const uint32_t status = through->SendSmuMessage(message.messageId, message.output, nodeRecord.rootComplex.bus,
                                                    message.cmd, message.rsp, message.args);
    message.valid = status == 0;
    // A nonzero status zeroes every output word, so a failed exchange never shows an earlier
    // reply.
    if (!message.valid) {
        std::fill(std::begin(message.output), std::end(message.output), 0u);
    }
}
