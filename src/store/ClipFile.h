#pragma once
// A clip file written under a temporary name beside its target and renamed over the target only
// when complete, so a failure never leaves a half-written clip where a whole one is expected.
#include <QString>
#include <cstddef>
#include <optional>

#include "platform/AtomicFile.h"

namespace orvanta {

class ClipFile {
  public:
    // Creates the temporary file in the target's folder; throws ClipFileError when it cannot.
    explicit ClipFile(const QString& target);
    // Removes the temporary file unless Commit succeeded.
    ~ClipFile();
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;

    // Both throw ClipFileError with the system's message.
    void Write(const void* data, size_t size);
    void Commit();

  private:
    std::optional<AtomicFile> file_;
};

}  // namespace orvanta
