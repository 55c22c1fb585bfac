#include "frames/FrameServerChannel.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/CompanionErrors.h"
#include "platform/Logging.h"
#include "platform/PresenceLock.h"
#include "platform/ProcessStart.h"
#include "platform/SharedMemory.h"
#include "protocol/FrameServerProtocol.h"

namespace orvanta {
namespace {

using Clock = std::chrono::steady_clock;
// The reply is looked for every quarter millisecond at first, so that a frame the server has at
// hand is seen at once; a long wait is looked at less often, at a fiftieth of the time waited
// (at most every 100 ms), so that a reply is never noticed more than 2% late (a random frame of
// a large clip, some tens of milliseconds, is seen within a millisecond). After the reply
// bound (10.1 s unless the caller sets one) without it the exchange gives up.
constexpr auto kFirstLook = std::chrono::microseconds(250);
constexpr auto kSlowestLook = std::chrono::milliseconds(100);
// A server that ended without coming up is started again after kStartWait (an old one may be
// letting go of the name meanwhile); one still starting is waited for, up to the start bound, since
// a second one beside it would only find the name taken. One still without a sign of life by then
// is hung and is ended.
constexpr auto kStartWait = std::chrono::milliseconds(500);
constexpr auto kStartLook = std::chrono::milliseconds(10);
constexpr int kStartAttempts = 3;

// Aligned for the sequence number at its end.
struct alignas(8) Reply : std::array<char, kResultMemorySize> {};

// Whether `reply` answers the command `command` sent as number `sequence`: the echo says which
// text, the number which sending of it (a reply left from the same text sent before is not ours).
bool Answers(const Reply& reply, const char* command, std::uint64_t sequence) {
    return sequence != 0 && EchoMatches(reply.data(), kReplyArea, command) &&
           LoadSequence(reply.data() + kReplySequenceOffset) == sequence;
}

// One look at the result memory; false when it cannot be opened.
bool ReadReply(const std::string& name, Reply& reply) {
    SharedMemory memory = SharedMemory::Open(name, kResultMemorySize);
    if (!memory) return false;
    std::memcpy(reply.data(), memory.data(), reply.size());
    return true;
}

}  // namespace

int SendFrameServerCommand(const std::string& ipcBaseName, const char* command, char* result,
                           std::size_t resultSize, const std::function<bool()>& abandoned,
                           std::chrono::milliseconds replyBound) {
    const std::size_t n = std::strlen(command);
    if (n >= kCommandBufferSize) return kNoFrameServer;
    // Objects left behind by a server that died are no server: without its sign of life the
    // command memory counts as missing.
    const std::string presence = FrameServerPresenceName(ipcBaseName);
    if (!PresenceHeld(presence)) return kNoFrameServer;
    // The number this command goes out with; 0 (no command sent) matches no reply.
    std::uint64_t sequence = 0;
    {
        SharedMemory commands =
            SharedMemory::Open(FrameServerCommandName(ipcBaseName), kCommandMemorySize);
        if (commands.failure() == SharedMemory::Failure::Missing ||
            commands.failure() == SharedMemory::Failure::Foreign)
            return kNoFrameServer;
        // A memory that cannot be mapped gets nothing written, and the wait goes on all the same.
        if (commands) {
            // One client per server: the number after the last one in the memory is new to the
            // server, even when this process is not the one that sent the last command.
            void* sequenceAt = commands.data() + kCommandSequenceOffset;
            sequence = NextSequence(LoadSequence(sequenceAt));
            std::memcpy(commands.data(), command, n + 1);
            StoreSequence(sequenceAt, sequence);
        }
    }
    if (command == kExitCommand) return kExchangeOk;

    const std::string resultName = FrameServerResultName(ipcBaseName);
    Reply reply{};
    const auto sent = Clock::now();
    for (;;) {
        const auto waited = Clock::now() - sent;
        if (waited >= replyBound) return kNoReply;
        std::this_thread::sleep_for(std::clamp<std::chrono::microseconds>(
            std::chrono::duration_cast<std::chrono::microseconds>(waited) / 50, kFirstLook,
            kSlowestLook));
        if (abandoned && abandoned()) return kAbandoned;
        if (!ReadReply(resultName, reply) || !Answers(reply, command, sequence)) {
            // A server that ended (or crashed) meanwhile will never answer: no reason to wait
            // out the remaining polls.
            if (!PresenceHeld(presence)) return kServerEnded;
            continue;
        }
        // The server writes the echo last; a second look taken after seeing the whole echo
        // holds the whole reply even if the first caught it while being written.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (!ReadReply(resultName, reply) || !Answers(reply, command, sequence)) continue;
        // A reply without a zero byte is cut at the end of the memory, and the text is cut to the
        // caller's buffer.
        const std::string_view text = ReplyText(reply.data(), kReplyArea, command).value_or("");
        if (resultSize == 0) return kExchangeOk;
        const std::size_t length = std::min(text.size(), resultSize - 1);
        std::memcpy(result, text.data(), length);
        result[length] = '\0';
        return kExchangeOk;
    }
}

QString ExchangeFailureText(int code) {
    switch (code) {
        case kNoFrameServer:
            return QCoreApplication::translate("orvanta::FrameServerChannel",
                                               "the frame server is not running");
        case kServerEnded:
            return QCoreApplication::translate("orvanta::FrameServerChannel",
                                               "the frame server stopped");
        default:
            return QCoreApplication::translate("orvanta::FrameServerChannel",
                                               "the frame server gave no answer");
    }
}

QString CantRunPelluxText(const QString& exeDir) {
    return QCoreApplication::translate("orvanta::FrameServerChannel", "Can't run Pellux!\n%1")
        .arg(exeDir + "/pellux");
}

bool StartFrameServer(const QString& exeDir, const QString& ipcBaseName, CompanionErrors* errors,
                      pid_t* started, std::chrono::milliseconds startBound) {
    const std::string presence = FrameServerPresenceName(ipcBaseName.toStdString());
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (PresenceHeld(presence)) return true;
        UniqueFd errorOutput;
        const pid_t pid = StartProcess(exeDir + "/pellux", QStringList{ipcBaseName},
                                       errors ? &errorOutput : nullptr);
        if (started && pid > 0) *started = pid;
        if (errors) errors->Follow(std::move(errorOutput));
        // Watched rather than slept on: a server that is up in 30 ms is used at once.
        const auto start = Clock::now();
        for (;;) {
            std::this_thread::sleep_for(kStartLook);
            if (PresenceHeld(presence)) return true;
            const auto waited = Clock::now() - start;
            const bool running = pid > 0 && ProcessRunning(pid);
            if (!running && waited >= kStartWait) break;
            if (running && waited >= startBound) {
                SignalProcess(pid, SIGKILL);
                if (errors) errors->ReadAvailable();
                qCWarning(lcFrames) << exeDir + "/pellux"
                                    << "hung while starting for" << ipcBaseName << "and was ended";
                return false;
            }
        }
    }
    // The last server started has said why it did not come up by now, or says nothing.
    if (errors) errors->ReadAvailable();
    qCWarning(lcFrames) << exeDir + "/pellux"
                        << "gave no sign of life for" << ipcBaseName;
    return false;
}

}  // namespace orvanta
