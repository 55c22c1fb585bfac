#pragma once
// A named sign of life: a server holds it while it runs, clients only test it.
// It is a record lock on a user-scoped shared memory object of no size (open file description
// locks, so the kernel drops it the moment the holder ends, however it ends): a stale object
// left by a server that crashed has no holder and is not taken for a running server.
//
// Two byte ranges are used. Byte 0 makes the holder the only server of that name; byte 1 is the
// sign that clients test, taken once the server's other objects exist (MarkReady) and given up
// before they are removed (Withdraw), so a client that sees it may use them at once.
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace orvanta {

class PresenceLock {
  public:
    PresenceLock() = default;
    ~PresenceLock();
    PresenceLock(PresenceLock&& other) noexcept;
    PresenceLock& operator=(PresenceLock&& other) noexcept;
    PresenceLock(const PresenceLock&) = delete;
    PresenceLock& operator=(const PresenceLock&) = delete;

    // Becomes the one holder of `name`; fails (with the reason in `error`) when another process
    // holds it or the object cannot be made.
    static PresenceLock Claim(std::string_view name, std::string& error);

    explicit operator bool() const { return static_cast<bool>(fd_); }
    // Shows clients that the server is up.
    bool MarkReady();
    // Stops showing it; the name stays claimed until destruction.
    void Withdraw();

  private:
    void Release();

    UniqueFd fd_;
    std::string fullName_;
};

// True while some process holds the ready sign of `name` for this user. Takes no lock itself.
bool PresenceHeld(std::string_view name);

}  // namespace orvanta
