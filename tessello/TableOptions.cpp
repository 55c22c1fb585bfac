#include "TableOptions.h"

#include <cstdlib>
#include <set>
#include <stdexcept>

#include "tables/PageFileNames.h"

namespace orvanta::tessello {
namespace {

struct NumberOption {
    const char* name;
    int TableOptions::*field;
    int minimum, maximum;
};

constexpr NumberOption kNumbers[] = {
    {"cols", &TableOptions::columns, 1, 100},   {"rows", &TableOptions::rows, 1, 100},
    {"pages", &TableOptions::pages, 1, 1000},   {"width", &TableOptions::width, 16, 16384},
    {"border", &TableOptions::border, 0, 1000},
};

int ParseNumber(const std::string& name, const std::string& text, int minimum, int maximum) {
    const bool digitsOnly = !text.empty() && text.size() <= 9 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
    const int value = digitsOnly ? std::atoi(text.c_str()) : -1;
    if (!digitsOnly || value < minimum || value > maximum)
        throw std::invalid_argument(name + " must be a whole number from " +
                                    std::to_string(minimum) + " to " + std::to_string(maximum) +
                                    ", not \"" + text + "\"");
    return value;
}

Rgb ParseColour(const std::string& text) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::invalid_argument("border_color must be six hexadecimal digits (rrggbb), not \"" +
                                    text + "\"");
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

}  // namespace

TableOptions ParseTableOptions(const std::vector<std::string>& arguments) {
    TableOptions options;
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const std::string& argument : arguments) {
        const std::size_t equals = argument.find('=');
        const std::string key =
            equals == std::string::npos ? std::string() : argument.substr(0, equals);
        const std::string value =
            equals == std::string::npos ? std::string() : argument.substr(equals + 1);
        bool matched = false;
        for (const NumberOption& option : kNumbers) {
            if (key != option.name) continue;
            options.*option.field = ParseNumber(key, value, option.minimum, option.maximum);
            matched = true;
        }
        if (key == "border_color") {
            options.borderColour = ParseColour(value);
            matched = true;
        }
        if (matched) {
            if (!seen.insert(key).second) throw std::invalid_argument(key + " is given twice");
            continue;
        }
        paths.push_back(argument);
    }
    if (paths.size() != 2)
        throw std::invalid_argument(
            "expected a video path and a base path after the options, got " +
            std::to_string(paths.size()) + " other argument(s)");
    options.video = paths[0];
    options.base = paths[1];
    if (options.video.empty()) throw std::invalid_argument("the video path is empty");
    if (PageFileName(options.base, 1).empty())
        throw std::invalid_argument(
            "the base path's file name must contain \"_\" (the page number goes after it): \"" +
            options.base + "\"");
    return options;
}

}  // namespace orvanta::tessello
