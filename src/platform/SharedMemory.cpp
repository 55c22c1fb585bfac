#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orvanta {

std::string UserScopedName(std::string_view name) {
    return "/orvanta-" + std::to_string(geteuid()) + "-" + std::string(name);
}

SharedMemory::~SharedMemory() { Release(); }

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::move(other.fd_)),
      unlinkName_(std::move(other.unlinkName_)),
      failure_(other.failure_),
      error_(std::move(other.error_)),
      identity_(other.identity_) {
    other.unlinkName_.clear();
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        fd_ = std::move(other.fd_);
        unlinkName_ = std::move(other.unlinkName_);
        other.unlinkName_.clear();
        failure_ = other.failure_;
        error_ = std::move(other.error_);
        identity_ = other.identity_;
    }
    return *this;
}

void SharedMemory::Release() {
    if (data_ != nullptr) munmap(data_, size_ == 0 ? 1 : size_);
    fd_.reset();
    if (!unlinkName_.empty()) shm_unlink(unlinkName_.c_str());
    data_ = nullptr;
    size_ = 0;
    unlinkName_.clear();
    identity_ = {};
}

namespace {
SharedMemory::Failure Fail(SharedMemory::Failure kind, std::string& error, const char* what) {
    error = std::string(what) + ": " + std::strerror(errno);
    return kind;
}
}  // namespace

SharedMemory SharedMemory::Create(std::string_view name, std::size_t size) {
    SharedMemory m;
    const std::string full = UserScopedName(name);
    // A stale object of a server that died is replaced; O_EXCL then makes sure that what we map
    // is the object we created, never one planted under our name.
    shm_unlink(full.c_str());
    m.fd_.reset(shm_open(full.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    if (!m.fd_) {
        m.failure_ = Fail(Failure::CreateFailed, m.error_, "shm_open");
        return m;
    }
    m.unlinkName_ = full;
    // Mapping zero bytes is not allowed; a zero-sized object still gets one page of mapping.
    const std::size_t mapped = size == 0 ? 1 : size;
    if (ftruncate(m.fd_.get(), static_cast<off_t>(mapped)) != 0) {
        m.failure_ = Fail(Failure::CreateFailed, m.error_, "ftruncate");
        m.Release();
        return m;
    }
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, m.fd_.get(), 0);
    if (p == MAP_FAILED) {
        m.failure_ = Fail(Failure::MapFailed, m.error_, "mmap");
        m.Release();
        return m;
    }
    m.data_ = p;
    m.size_ = size;
    return m;
}

SharedMemory SharedMemory::Open(std::string_view name, std::size_t size) {
    SharedMemory m;
    const std::string full = UserScopedName(name);
    m.fd_.reset(shm_open(full.c_str(), O_RDWR, 0));
    if (!m.fd_) {
        m.failure_ = Fail(Failure::Missing, m.error_, "shm_open");
        return m;
    }
    struct stat st {};
    if (fstat(m.fd_.get(), &st) != 0) {
        m.failure_ = Fail(Failure::Missing, m.error_, "fstat");
        m.Release();
        return m;
    }
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        m.failure_ = Failure::Foreign;
        m.error_ = "the object " + full + " is not this user's own";
        m.Release();
        return m;
    }
    // Touching a mapping beyond the object's end raises SIGBUS, so a short object is refused.
    if (size == 0 || static_cast<std::uint64_t>(st.st_size) < size) {
        m.failure_ = Failure::TooSmall;
        m.error_ = "the object " + full + " holds " + std::to_string(st.st_size) + " bytes, not " +
                   std::to_string(size);
        m.Release();
        return m;
    }
    // Populated at once: a client maps to read the whole memory right away, and one request
    // costs far less than a page fault for every page.
    void* p =
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m.fd_.get(), 0);
    if (p == MAP_FAILED) {
        m.failure_ = Fail(Failure::MapFailed, m.error_, "mmap");
        m.Release();
        return m;
    }
    // The mapping stays valid without the descriptor.
    m.fd_.reset();
    m.data_ = p;
    m.size_ = size;
    m.identity_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size)};
    return m;
}

std::optional<SharedMemory::Identity> SharedMemory::IdentityOf(std::string_view name) {
    const UniqueFd fd(shm_open(UserScopedName(name).c_str(), O_RDONLY, 0));
    if (!fd) return std::nullopt;
    struct stat st {};
    const bool ours =
        fstat(fd.get(), &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
    if (!ours) return std::nullopt;
    return Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace orvanta
