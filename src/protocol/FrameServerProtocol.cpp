#include "protocol/FrameServerProtocol.h"

#include <cstring>

namespace orvanta {

bool EchoMatches(const char* reply, std::size_t size, std::string_view command) {
    return command.size() <= size && std::memcmp(reply, command.data(), command.size()) == 0;
}

std::optional<std::string_view> ReplyText(const char* reply, std::size_t size,
                                          std::string_view command) {
    if (command.size() + 1 > size) return std::nullopt;
    const char* text = reply + command.size() + 1;
    const std::size_t available = size - (command.size() + 1);
    const void* zero = std::memchr(text, 0, available);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : available;
    return std::string_view(text, length);
}

}  // namespace orvanta
