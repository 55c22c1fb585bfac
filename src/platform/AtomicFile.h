#pragma once
// The one way a file is replaced here: written under a temporary name beside the target (so the
// rename stays on one file system), every write and the close checked, then renamed over the
// target. Nobody ever reads a half-written file, and a failure leaves the target as it was and no
// temporary behind. The temporary's name starts with the target's ("12.ogv.part…"), so a
// workspace file left by a crash still belongs to its instance number.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace orvanta {

// A write that failed: what() is "<step> <file>: <system's reason>"; Reason() the system's
// reason alone, for callers that word their own message.
class AtomicFileError : public std::runtime_error {
  public:
    AtomicFileError(const std::string& step, const std::string& path, int error);
    const std::string& Reason() const { return reason_; }

  private:
    std::string reason_;
};

class AtomicFile {
  public:
    enum class Durability {
        Temporary,  // workspace files: a crash loses them anyway, so no flush to the disk
        Durable,    // a person's document: the contents reach the disk before the rename
    };

    // Creates the temporary file (mode 0666 less the umask, as any new file). Throws
    // AtomicFileError when it cannot, or when `target` is empty.
    explicit AtomicFile(std::string target, Durability durability = Durability::Temporary);
    // Removes the temporary file unless Commit succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Writes all bytes (short writes and interruptions continued). Throws AtomicFileError.
    void Write(const void* data, std::size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Closes (and flushes, when durable) the temporary file and renames it over the target.
    // Throws AtomicFileError; the temporary is removed and the target left as it was.
    void Commit();

    const std::string& Target() const { return target_; }
    const std::string& TemporaryName() const { return temporary_; }

  private:
    std::string target_;
    std::string temporary_;
    Durability durability_;
    UniqueFd fd_;
    bool committed_ = false;
};

// Replaces `target` with `bytes` through an AtomicFile.
void WriteFileAtomically(const std::string& target, std::string_view bytes,
                         AtomicFile::Durability durability = AtomicFile::Durability::Temporary);

}  // namespace orvanta
