#include "interchange/FileNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "interchange/Utf8.h"

namespace orvanta::interchange {

namespace {

bool Refused(std::uint32_t c) {
    return c < 0x20 || c == 0x7F ||
           std::string_view("<>:\"/\\|?*").find(char(c)) != std::string_view::npos;
}

bool ReservedOnWindows(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    static constexpr std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
    if (std::find(kPlain.begin(), kPlain.end(), base) != kPlain.end()) return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string SceneFileStem(const SceneRecord& scene, size_t maxBytes) {
    const std::string text = scene.title.empty() ? scene.id : scene.id + " " + scene.title;
    std::string name;
    for (size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const int length = Utf8Sequence(text, i, &code);
        const size_t taken = length ? length : 1;
        const bool keep = length && !(code < 0x80 && Refused(code));
        if ((keep ? taken : 1) + name.size() > maxBytes) break;
        if (keep)
            name.append(text, i, taken);
        else
            name += '_';
        i += taken;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (!name.empty() && name[0] == '.') name[0] = '_';
    if (name.empty()) return "scene";
    if (ReservedOnWindows(name)) return "_" + name;
    return name;
}

}  // namespace orvanta::interchange
