#include "interchange/XmlText.h"

#include <cstdint>

#include "interchange/Utf8.h"

namespace orvanta::interchange {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

bool XmlCharacter(std::uint32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const int length = Utf8Sequence(text, i, &code);
        if (length == 0 || !XmlCharacter(code)) {
            out += kReplacement;
            i += length ? length : 1;
            continue;
        }
        switch (code) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

}  // namespace orvanta::interchange
