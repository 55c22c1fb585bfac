#pragma once
// Objects that frame servers of this user left behind when they were killed: nobody removes them
// otherwise, and a large frame memory left in a small /dev/shm keeps every later server from
// making its own.
#include <string>

namespace pellux {

// Removes the memories of every frame server name of this user whose server is not running (not
// even starting), except those of `ownBaseName`. Returns how many objects were removed.
int RemoveStaleObjects(const std::string& ownBaseName);

}  // namespace pellux
