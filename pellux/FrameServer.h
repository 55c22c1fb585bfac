#pragma once
// The frame server's side of the channel: it owns the sign of life and the three memories of one
// IPC base name, watches the command memory for a new command, carries it out and writes the
// reply (the echo of the command, a separator byte, the result text, a zero byte).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ClipDecoder.h"
#include "platform/PresenceLock.h"
#include "platform/SharedMemory.h"

namespace pellux {

class FrameServer {
  public:
    FrameServer() = default;
    // Gives up the sign of life before the memories go, so no client uses them meanwhile.
    ~FrameServer() { lock_.Withdraw(); }
    FrameServer(const FrameServer&) = delete;
    FrameServer& operator=(const FrameServer&) = delete;

    // Claims the objects of `ipcBaseName` and shows the sign of life; false (with the reason)
    // when another server runs under that name or the objects cannot be made.
    bool Start(const std::string& ipcBaseName, std::string& error);

    // Serves commands until "exit" arrives or `keepRunning` returns false.
    void Run(const std::function<bool()>& keepRunning);

  private:
    struct Command {
        std::string text;
        std::uint64_t sequence;
    };
    std::optional<Command> NewCommand();
    // The result text of one command; sets `exit` for "exit".
    std::string Execute(const std::string& command, bool& exit);
    std::string Open(const std::string& path);
    std::string Read(const std::string& arguments);
    void WriteReply(const Command& command, std::string text);

    // Declared first so that it is destroyed last, after the memories are removed.
    orvanta::PresenceLock lock_;
    orvanta::SharedMemory commands_;
    orvanta::SharedMemory results_;
    orvanta::SharedMemory frame_;
    std::string frameName_;
    std::uint64_t lastSequence_ = 0;
    ClipDecoder decoder_;
};

}  // namespace pellux
