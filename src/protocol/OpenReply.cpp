#include "protocol/OpenReply.h"

#include <charconv>

namespace orvanta {
namespace {

template <typename T>
bool Take(std::string_view& text, T& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

}  // namespace

std::optional<OpenReply> ParseOpenNumbers(std::string_view text) {
    OpenReply r;
    if (!Take(text, r.width) || !Take(text, r.height) || !Take(text, r.frames) ||
        !Take(text, r.framesPerSecond))
        return std::nullopt;
    return r;
}

std::optional<OpenReply> ParseOpenReply(std::string_view text) {
    const std::optional<OpenReply> numbers = ParseOpenNumbers(text);
    if (!numbers) return std::nullopt;
    const OpenReply& r = *numbers;
    // Beyond 32767 on a side the bitmap and the frame memory size are no longer sane.
    if (r.width <= 0 || r.height <= 0 || r.width > 32767 || r.height > 32767 || r.frames < 0)
        return std::nullopt;
    return r;
}

}  // namespace orvanta
