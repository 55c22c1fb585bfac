#pragma once
// Names of the files an export makes for each scene, from its id and title.
#include <string>

#include "interchange/SceneRecord.h"

namespace orvanta::interchange {

// "<id> <title>" made fit for any file system the file may be copied to: the characters
// Windows, FAT and macOS refuse (< > : " / \ | ? * and controls), bytes that are not UTF-8 and
// a leading dot (a hidden file) become "_"; trailing dots and spaces go; a name Windows reserves
// (CON, NUL, COM1, ...) gets a leading "_"; at most `maxBytes` bytes, cut between characters.
// Never empty.
std::string SceneFileStem(const SceneRecord& scene, size_t maxBytes = 200);

}  // namespace orvanta::interchange
