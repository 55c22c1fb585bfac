#pragma once
// A frame server played by the test itself, with the same objects a real one makes, so that
// replies the real pellux never gives (foreign echoes, no reply, overlong texts) can be staged. It
// takes commands as the real one does: a new command is a new number, whatever its text.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/PresenceLock.h"
#include "platform/SharedMemory.h"
#include "protocol/FrameServerProtocol.h"

namespace orvanta::test {

class FakeFrameServer {
  public:
    explicit FakeFrameServer(const std::string& base) : base_(base) {
        std::string error;
        lock_ = PresenceLock::Claim(FrameServerPresenceName(base), error);
        commands_ = SharedMemory::Create(FrameServerCommandName(base), kCommandMemorySize);
        results_ = SharedMemory::Create(FrameServerResultName(base), kResultMemorySize);
        ready_ = lock_ && commands_ && results_ && lock_.MarkReady();
        if (ready_) responder_ = std::thread([this] { Respond(); });
    }
    ~FakeFrameServer() {
        stop_ = true;
        if (later_.joinable()) later_.join();
        if (responder_.joinable()) responder_.join();
        lock_.Withdraw();
    }
    bool ready() const { return ready_; }
    // Stops showing the sign of life, as a server that ends.
    void Withdraw() { lock_.Withdraw(); }

    // The command memory as it is: the text up to the first zero byte.
    std::string Command() const { return reinterpret_cast<const char*>(commands_.data()); }
    std::uint8_t* CommandBytes() const { return commands_.data(); }
    std::uint64_t CommandSequence() const {
        return LoadSequence(commands_.data() + kCommandSequenceOffset);
    }
    // The reply to every command from now on: these raw bytes at the start of the result memory
    // (cut to the reply area), with the number of the command they answer, as the real server
    // gives it. They answer at once the command now in the memory, as a late reply would.
    void SetResult(const std::string& bytes) {
        std::lock_guard lock(mutex_);
        staged_ = bytes;
        answer_ = nullptr;
        Write(bytes, CommandSequence());
    }
    void SetResultLater(std::chrono::milliseconds delay, const std::string& bytes) {
        later_ = std::thread([this, delay, bytes] {
            std::this_thread::sleep_for(delay);
            SetResult(bytes);
        });
    }
    // Answers each new command (a new number, whatever its text) with `answer(command)` (echo, a
    // space, the text, a zero byte); nullopt leaves it unanswered.
    void Serve(std::function<std::optional<std::string>(const std::string&)> answer) {
        std::lock_guard lock(mutex_);
        staged_.reset();
        answer_ = std::move(answer);
    }
    // The frame memory, of any size (a real server makes it width * height * 3 bytes).
    void MakeFrameMemory(std::size_t bytes) {
        frame_ = SharedMemory::Create(FrameServerFrameName(base_), bytes);
    }
    std::uint8_t* FrameBytes() const { return frame_.data(); }

  private:
    // Like the real server: the echo's first byte goes last, after the text and the number.
    void Write(const std::string& bytes, std::uint64_t sequence) {
        const std::size_t n = std::min(bytes.size(), kReplyArea);
        if (n == 0) return;
        char* reply = reinterpret_cast<char*>(results_.data());
        std::atomic_ref<char>(reply[0]).store('\0', std::memory_order_release);
        std::memcpy(reply + 1, bytes.data() + 1, n - 1);
        StoreSequence(reply + kReplySequenceOffset, sequence);
        std::atomic_ref<char>(reply[0]).store(bytes[0], std::memory_order_release);
    }
    void Respond() {
        std::uint64_t last = 0;
        while (!stop_) {
            const std::uint64_t sequence = CommandSequence();
            if (sequence != last) {
                last = sequence;
                std::lock_guard lock(mutex_);
                if (answer_) {
                    const std::string command = Command();
                    if (auto text = answer_(command))
                        Write(command + " " + *text + std::string(1, '\0'), sequence);
                } else if (staged_) {
                    Write(*staged_, sequence);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string base_;
    PresenceLock lock_;
    SharedMemory commands_;
    SharedMemory results_;
    SharedMemory frame_;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<std::string> staged_;
    std::function<std::optional<std::string>(const std::string&)> answer_;
    std::thread responder_;
    std::thread later_;
};

}  // namespace orvanta::test
