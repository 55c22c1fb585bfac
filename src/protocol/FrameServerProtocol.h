#pragma once
// What orvanta and its frame server, pellux, agree on: the object names derived from the
// instance's IPC base name, the sizes of the memories, the commands, the layout of a reply and of
// the frame memory. Shared by both sides; plain C++, so that the server needs nothing more.
//
// The client writes a command as text with its zero byte at the start of the command memory, then
// the command's sequence number in the last eight bytes of that memory. The server takes a new
// sequence number, not a new text, for a new command: the same text sent again (an open retried
// once the clip is there) is carried out again. It answers in the result memory with the
// command's echo, one separator byte, the result text and a zero byte, and the command's sequence
// number in the last eight bytes; it writes the echo's first byte last, so a client that sees the
// whole echo sees the whole reply. A reply belongs to a command when both its echo and its
// sequence number match. The commands:
//   "open PATH"   opens a clip; the result is its four numbers (OpenReply.h) or why it cannot.
//   "read I 1"    decodes frame I into the frame memory; the result is empty, or why it cannot.
//   "close"       closes the clip; the result is empty.
//   "exit"        ends the server; no reply.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// The command and result memories, and the client's own command and result buffers.
inline constexpr std::size_t kCommandMemorySize = 2000;
inline constexpr std::size_t kResultMemorySize = 2000;
inline constexpr std::size_t kCommandBufferSize = 1000;  // at most 999 characters and the zero byte
inline constexpr std::size_t kResultBufferSize = 1000;
// Where the sequence numbers sit in the two memories (8-byte aligned, as mmap's pages are), and
// how much of the result memory a reply's echo and text may fill.
inline constexpr std::size_t kCommandSequenceOffset = kCommandMemorySize - 8;
inline constexpr std::size_t kReplySequenceOffset = kResultMemorySize - 8;
inline constexpr std::size_t kReplyArea = kReplySequenceOffset;

inline std::string FrameServerPresenceName(std::string_view ipcBaseName) {
    return "PELLUX_" + std::string(ipcBaseName);
}
inline std::string FrameServerCommandName(std::string_view ipcBaseName) {
    return "PELLUX_COMMAND_NAME_" + std::string(ipcBaseName);
}
inline std::string FrameServerResultName(std::string_view ipcBaseName) {
    return "PELLUX_RESULT_NAME_" + std::string(ipcBaseName);
}
inline std::string FrameServerFrameName(std::string_view ipcBaseName) {
    return "PELLUX_DATA_NAME_" + std::string(ipcBaseName);
}

inline constexpr std::string_view kCloseCommand = "close";
inline constexpr std::string_view kExitCommand = "exit";
// `path` as the file system takes it (its bytes, not a display text).
inline std::string OpenCommand(std::string_view path) { return "open " + std::string(path); }
inline std::string ReadCommand(std::int64_t index) {
    return "read " + std::to_string(index) + " 1";
}

// The sequence number stored at `at` in a mapped memory, read and written whole across the two
// processes (the text before it is written first and seen first).
std::uint64_t LoadSequence(const void* at);
void StoreSequence(void* at, std::uint64_t sequence);
// The number after `previous`, never 0 (the number of a memory that was never written).
inline std::uint64_t NextSequence(std::uint64_t previous) {
    return previous + 1 == 0 ? 1 : previous + 1;
}

// Whether the `size` bytes at `reply` begin with the echo of `command`. The separator after the
// echo is not looked at: whatever it holds, the text starts after it.
bool EchoMatches(const char* reply, std::size_t size, std::string_view command);
// The result text of a reply whose echo matched: from the byte after the separator up to its zero
// byte, or to the end of the memory when it has none. Nothing when the reply cannot even hold the
// echo and its separator.
std::optional<std::string_view> ReplyText(const char* reply, std::size_t size,
                                          std::string_view command);

// The frame memory: one frame of the open clip, width * height pixels of three bytes (blue, green,
// red), rows packed without padding, top row first.
inline std::size_t FrameMemoryBytes(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

}  // namespace orvanta
