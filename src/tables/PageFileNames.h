#pragma once
// The names of the table page files, shared by the table maker (which writes them) and the scene
// table page (which reads them). Plain std::string so that tessello needs no Qt.
#include <string>

namespace orvanta {

// Page `page` of the table whose base name is `base`: the page number goes right after the last
// "_" of the file name ("/w/123_.jpg", 10 -> "/w/123_10.jpg"); an underscore in a folder name
// is never touched. Returns an empty string when the file name has no "_".
std::string PageFileName(const std::string& base, int page);

}  // namespace orvanta
