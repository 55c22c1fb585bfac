#include "protocol/FrameServerProtocol.h"

#include <atomic>
#include <cstring>

namespace orvanta {

std::uint64_t LoadSequence(const void* at) {
    return std::atomic_ref<std::uint64_t>(*static_cast<std::uint64_t*>(const_cast<void*>(at)))
        .load(std::memory_order_acquire);
}

void StoreSequence(void* at, std::uint64_t sequence) {
    std::atomic_ref<std::uint64_t>(*static_cast<std::uint64_t*>(at))
        .store(sequence, std::memory_order_release);
}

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
