#pragma once
// The client side of the frame server channel: finding or starting this instance's pellux, and
// one command exchange over the command and result memories. Blocks the calling thread for the
// whole exchange (looks every 0.25 ms at first, backing off to 100 ms, for at most 10.1 s), so
// it runs on the frame exchange worker, never on the GUI thread.
#include <sys/types.h>

#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace orvanta {

class CompanionErrors;

inline constexpr int kExchangeOk = 0;
inline constexpr int kNoFrameServer = -1;  // the command memory cannot be opened
inline constexpr int kNoReply = -2;        // no reply with our echo and number arrived in time
inline constexpr int kAbandoned = -3;      // the caller gave the wait up
inline constexpr int kServerEnded = -4;    // the server ended (or was killed) before it answered

// How long an exchange waits for its reply unless told otherwise.
inline constexpr std::chrono::milliseconds kFrameServerReplyBound{10100};
// How long a server that has not shown its sign of life yet is waited for before it counts as
// hung, unless told otherwise.
inline constexpr std::chrono::milliseconds kFrameServerStartBound{10000};

// Sends `command` (zero-terminated, at most 999 bytes) to the server of `ipcBaseName` under a new
// sequence number and waits for the reply that echoes both (never a reply to an earlier sending
// of the same text); on 0 the reply's result text is in `result` (cut to fit
// `resultSize` bytes with its zero byte). On failure `result` is left as it was. "exit" is not
// waited for. A command too long for the command buffer is not sent and counts as -1. The wait
// ends after `replyBound` (-2), as soon as `abandoned` (asked at every look) says so (-3), or
// when the server's sign of life goes (-4).
int SendFrameServerCommand(const std::string& ipcBaseName, const char* command, char* result,
                           std::size_t resultSize, const std::function<bool()>& abandoned = {},
                           std::chrono::milliseconds replyBound = kFrameServerReplyBound);

// Makes sure the server of `ipcBaseName` runs: at most three looks for its sign of life,
// starting exeDir + "/pellux" after each failed look and watching it come up: a server that ends
// without its sign of life is started again after 500 ms; one still starting is waited for (a busy
// machine may take seconds) up to `startBound`, then ended as hung. True when it was found.
// Blocks; for the frame exchange worker. With `errors`, what a started server writes to its
// standard error goes there (and so to the log). With `started`, the pid of the last server this
// call started goes there (left as it was when none was).
bool StartFrameServer(const QString& exeDir, const QString& ipcBaseName,
                      CompanionErrors* errors = nullptr, pid_t* started = nullptr,
                      std::chrono::milliseconds startBound = kFrameServerStartBound);

// What a failed exchange (one of the codes above) means, for the user: "the frame server stopped".
QString ExchangeFailureText(int code);

// "Can't run Pellux!" with the path it was looked for at.
QString CantRunPelluxText(const QString& exeDir);

}  // namespace orvanta
