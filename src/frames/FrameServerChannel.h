#pragma once
// The client side of the frame server channel: finding or starting this instance's pellux, and
// one command exchange over the command and result memories. Blocks the calling thread for the
// whole exchange (a 100 ms wait, then up to 100 polls 100 ms apart).
#include <cstddef>
#include <string>

namespace orvanta {

class CompanionErrors;
class Dialogs;
struct AppState;

inline constexpr int kExchangeOk = 0;
inline constexpr int kNoFrameServer = -1;  // the command memory cannot be opened
inline constexpr int kNoReply = -2;        // no reply with our echo arrived in time

// Sends `command` (zero-terminated, at most 999 bytes) to the server of `ipcBaseName` and waits
// for the reply that echoes it; on 0 the reply's result text is in `result` (cut to fit
// `resultSize` bytes with its zero byte). On failure `result` is left as it was. "exit" is not
// waited for. A command too long for the command buffer is not sent and counts as -1.
int SendFrameServerCommand(const std::string& ipcBaseName, const char* command, char* result,
                           std::size_t resultSize);

// Makes sure this instance's server runs: at most three looks for its sign of life, starting
// state.ExeDir + "/pellux" after each failed look and waiting 500 ms. True when it was found;
// on false "Can't run Pellux!" has been shown. With `errors`, what a started server writes to its
// standard error goes there (and so to the log).
bool StartFrameServer(const AppState& state, Dialogs& dialogs, CompanionErrors* errors = nullptr);

}  // namespace orvanta
