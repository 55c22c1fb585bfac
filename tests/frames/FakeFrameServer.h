#pragma once
// A frame server played by the test itself, with the same objects a real one makes, so that
// replies the real pellux never gives (foreign echoes, no reply, overlong texts) can be staged.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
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
    }
    ~FakeFrameServer() {
        stop_ = true;
        if (responder_.joinable()) responder_.join();
        lock_.Withdraw();
    }
    bool ready() const { return ready_; }
    // Stops showing the sign of life, as a server that ends.
    void Withdraw() { lock_.Withdraw(); }

    // The command memory as it is: the text up to the first zero byte.
    std::string Command() const { return reinterpret_cast<const char*>(commands_.data()); }
    std::uint8_t* CommandBytes() const { return commands_.data(); }
    // Puts raw bytes at the start of the result memory.
    void SetResult(const std::string& bytes) {
        std::memcpy(results_.data(), bytes.data(), bytes.size());
    }
    void SetResultLater(std::chrono::milliseconds delay, const std::string& bytes) {
        responder_ = std::thread([this, delay, bytes] {
            std::this_thread::sleep_for(delay);
            SetResult(bytes);
        });
    }
    // Answers each new command with `answer(command)` (echo, a space, the text, a zero byte);
    // nullopt leaves it unanswered.
    void Serve(std::function<std::optional<std::string>(const std::string&)> answer) {
        responder_ = std::thread([this, answer] {
            std::string last;
            while (!stop_) {
                const std::string command = Command();
                if (!command.empty() && command != last) {
                    last = command;
                    if (auto text = answer(command))
                        SetResult(command + " " + *text + std::string(1, '\0'));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The frame memory, of any size (a real server makes it width * height * 3 bytes).
    void MakeFrameMemory(std::size_t bytes) {
        frame_ = SharedMemory::Create(FrameServerFrameName(base_), bytes);
    }
    std::uint8_t* FrameBytes() const { return frame_.data(); }

  private:
    std::string base_;
    PresenceLock lock_;
    SharedMemory commands_;
    SharedMemory results_;
    SharedMemory frame_;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::thread responder_;
};

}  // namespace orvanta::test
