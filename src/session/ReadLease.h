#pragma once
// A hold on the open database for a long reader with a connection of its own (the report's
// export): while any lease lives, the session opens no other database. Released by its destructor.
#include <memory>

namespace orvanta {

class ReadLease {
  public:
    ReadLease() = default;
    explicit ReadLease(std::shared_ptr<const int> hold) : hold_(std::move(hold)) {}
    ReadLease(ReadLease&&) = default;
    ReadLease& operator=(ReadLease&&) = default;
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    bool Held() const { return hold_ != nullptr; }

  private:
    std::shared_ptr<const int> hold_;
};

}  // namespace orvanta
