#pragma once
// Text made fit for an XML 1.0 document, in character data and in quoted attribute values alike.
#include <string>

namespace orvanta::interchange {

// The markup characters as entities; tabs and line breaks as character references, so that a
// parser's normalising of attribute values and of CR LF cannot change them; bytes that are not
// UTF-8, and characters XML cannot hold at all (controls, U+FFFE, U+FFFF), as U+FFFD.
std::string XmlEscape(const std::string& text);

}  // namespace orvanta::interchange
