#include "tables/PageFileNames.h"

namespace orvanta {

std::string PageFileName(const std::string& base, int page) {
    const std::size_t slash = base.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t underscore = base.rfind('_');
    if (underscore == std::string::npos || underscore < nameStart) return {};
    std::string name = base;
    name.insert(underscore + 1, std::to_string(page));
    return name;
}

}  // namespace orvanta
