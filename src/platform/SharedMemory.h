#pragma once
// Named shared memory between one server process and its clients (POSIX shm_open + mmap).
// Names are scoped to the user ("/orvanta-<uid>-NAME"), objects are owner-only (0600), and a
// client accepts only an object that belongs to its own user and is large enough to map, so a
// foreign or truncated object can never make it read past the end of the memory.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace orvanta {

// The system-wide name of the object NAME for the current user: "/orvanta-<uid>-NAME".
std::string UserScopedName(std::string_view name);

class SharedMemory {
  public:
    enum class Failure { None, Missing, Foreign, TooSmall, MapFailed, CreateFailed };

    // Which object a name stands for right now: a server that makes its object anew puts a new
    // object under the same name.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        bool operator==(const Identity&) const = default;
    };
    // The identity of this user's object `name`; nullopt when there is none (or a foreign one).
    static std::optional<Identity> IdentityOf(std::string_view name);

    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Server side: a fresh zero-filled object of `size` bytes (a stale one of the same name is
    // removed first). The object is removed again when this owner is destroyed.
    static SharedMemory Create(std::string_view name, std::size_t size);
    // Client side: maps the first `size` bytes of an existing object of this user.
    static SharedMemory Open(std::string_view name, std::size_t size);

    explicit operator bool() const { return data_ != nullptr; }
    std::uint8_t* data() const { return static_cast<std::uint8_t*>(data_); }
    std::size_t size() const { return size_; }
    Failure failure() const { return failure_; }
    // The object this memory maps (set by Open).
    const Identity& identity() const { return identity_; }
    // The system's message for the failure (empty when there was none).
    const std::string& error() const { return error_; }

  private:
    void Release();

    void* data_ = nullptr;
    std::size_t size_ = 0;
    UniqueFd fd_;
    std::string unlinkName_;  // set for the creating owner only
    Failure failure_ = Failure::None;
    std::string error_;
    Identity identity_;
};

}  // namespace orvanta
