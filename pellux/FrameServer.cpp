#include "FrameServer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "StaleObjects.h"
#include "protocol/FrameServerProtocol.h"

namespace pellux {
namespace {

using Clock = std::chrono::steady_clock;
// Quick polling while commands come (a frame step should cost the decode and little more; the
// client looks for the reply every quarter millisecond at first), slower once the client has
// been quiet for a while.
constexpr auto kBusyPoll = std::chrono::microseconds(200);
constexpr auto kIdlePoll = std::chrono::milliseconds(10);
constexpr auto kBusySpell = std::chrono::seconds(5);
// The client writes a command with one copy and then its number; what stays the same this long is
// whole.
constexpr auto kSettle = std::chrono::microseconds(200);

std::string CommandText(const orvanta::SharedMemory& memory) {
    const auto* bytes = reinterpret_cast<const char*>(memory.data());
    const void* zero = std::memchr(bytes, 0, memory.size());
    if (zero == nullptr) return {};  // no complete command
    return std::string(bytes, static_cast<const char*>(zero));
}

}  // namespace

bool FrameServer::Start(const std::string& ipcBaseName, std::string& error) {
    lock_ = orvanta::PresenceLock::Claim(orvanta::FrameServerPresenceName(ipcBaseName), error);
    if (!lock_) return false;
    RemoveStaleObjects(ipcBaseName);
    commands_ = orvanta::SharedMemory::Create(orvanta::FrameServerCommandName(ipcBaseName),
                                              orvanta::kCommandMemorySize);
    results_ = orvanta::SharedMemory::Create(orvanta::FrameServerResultName(ipcBaseName),
                                             orvanta::kResultMemorySize);
    frameName_ = orvanta::FrameServerFrameName(ipcBaseName);
    if (!commands_ || !results_) {
        error = "can't create the memories: " + (commands_ ? results_.error() : commands_.error());
        return false;
    }
    if (!lock_.MarkReady()) {
        error = "can't show the sign of life";
        return false;
    }
    return true;
}

std::optional<FrameServer::Command> FrameServer::NewCommand() {
    const void* sequenceAt = commands_.data() + orvanta::kCommandSequenceOffset;
    const std::uint64_t sequence = orvanta::LoadSequence(sequenceAt);
    if (sequence == lastSequence_) return std::nullopt;
    std::string text = CommandText(commands_);
    // A client that gave up its last wait may be writing the next command over this one: the
    // text counts once it and its number have stayed the same a moment.
    std::this_thread::sleep_for(kSettle);
    if (orvanta::LoadSequence(sequenceAt) != sequence || CommandText(commands_) != text)
        return std::nullopt;
    lastSequence_ = sequence;
    if (text.empty()) return std::nullopt;
    return Command{std::move(text), sequence};
}

void FrameServer::Run(const std::function<bool()>& keepRunning) {
    auto lastCommandAt = Clock::now();
    while (keepRunning()) {
        if (auto command = NewCommand()) {
            bool exit = false;
            std::string text = Execute(command->text, exit);
            if (exit) return;
            WriteReply(*command, std::move(text));
            lastCommandAt = Clock::now();
        }
        std::this_thread::sleep_for(Clock::now() - lastCommandAt < kBusySpell ? kBusyPoll
                                                                              : kIdlePoll);
    }
}

std::string FrameServer::Execute(const std::string& command, bool& exit) {
    if (command == "exit") {
        exit = true;
        return {};
    }
    if (command == "close") {
        decoder_.Close();
        return {};
    }
    if (command.rfind("open ", 0) == 0) return Open(command.substr(5));
    if (command.rfind("read ", 0) == 0) return Read(command.substr(5));
    return "Unknown command";
}

std::string FrameServer::Open(const std::string& path) {
    try {
        decoder_.Open(path);
    } catch (const DecodeError& e) {
        return e.what();
    }
    // The frame memory exists before the reply, sized for this clip's frames.
    if (!frame_ || frame_.size() != decoder_.FrameBytes()) {
        frame_ = orvanta::SharedMemory();
        frame_ = orvanta::SharedMemory::Create(frameName_, decoder_.FrameBytes());
        if (!frame_) {
            decoder_.Close();
            return "Can't create frame memory: " + frame_.error();
        }
    }
    char text[128];
    std::snprintf(text, sizeof text, "%d %d %lld %.6f", decoder_.Width(), decoder_.Height(),
                  static_cast<long long>(decoder_.FrameCount()), decoder_.FrameRate());
    return text;
}

std::string FrameServer::Read(const std::string& arguments) {
    // "I 1": a frame index and the fixed count 1.
    long long index = -1;
    const char* begin = arguments.data();
    const char* end = begin + arguments.size();
    auto [next, ec] = std::from_chars(begin, end, index);
    if (ec != std::errc() || std::string_view(next, static_cast<std::size_t>(end - next)) != " 1")
        return "Bad read command";
    if (!decoder_.IsOpen()) return "No clip is open";
    try {
        decoder_.ReadFrame(index, frame_.data(), frame_.size());
    } catch (const DecodeError& e) {
        return e.what();
    }
    return {};
}

void FrameServer::WriteReply(const Command& command, std::string text) {
    const std::size_t n = command.text.size();
    if (n + 2 > orvanta::kReplyArea) return;  // no room for an echo; the client times out
    // The text and its zero byte must fit both the reply area and the client's 1000-byte buffer.
    const std::size_t room = std::min(orvanta::kResultBufferSize - 1, orvanta::kReplyArea - n - 2);
    if (text.size() > room) text.resize(room);
    char* reply = reinterpret_cast<char*>(results_.data());
    // The echo's first byte goes last: a client never sees our echo over a half-written text or
    // beside the number of an older command.
    std::atomic_ref<char>(reply[0]).store('\0', std::memory_order_release);
    std::memcpy(reply + n + 1, text.data(), text.size());
    reply[n + 1 + text.size()] = '\0';
    reply[n] = ' ';
    std::memcpy(reply + 1, command.text.data() + 1, n - 1);
    orvanta::StoreSequence(reply + orvanta::kReplySequenceOffset, command.sequence);
    std::atomic_ref<char>(reply[0]).store(command.text[0], std::memory_order_release);
}

}  // namespace pellux
