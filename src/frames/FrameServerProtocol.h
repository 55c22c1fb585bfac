#pragma once
// What orvanta and its frame server, pellux, agree on: the object names derived from the
// instance's IPC base name and the sizes of the memories. Shared by both sides.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

// The command and result memories, and the client's own command and result buffers.
inline constexpr std::size_t kCommandMemorySize = 2000;
inline constexpr std::size_t kResultMemorySize = 2000;
inline constexpr std::size_t kCommandBufferSize = 1000;  // at most 999 characters and the zero byte
inline constexpr std::size_t kResultBufferSize = 1000;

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

}  // namespace orvanta
