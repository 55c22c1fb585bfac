#pragma once
// A long value of a row (a clip) kept in a file of its own while the undo history needs it, so
// that a 300 MB clip costs no memory: written once, in pieces, when its row is read, read back in
// pieces when it is put back, and removed with the object. The file is never copied: the step
// that owns it hands it on between the undo and redo lists by pointer.
//
// Not synced: the history lives as long as the process, and the workspace's start-up cleanup
// removes the files of a run that ended without removing them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvanta {

class SqliteBlob;

class SpillFile {
  public:
    // Values move between the database and their files in pieces of this size.
    static constexpr int kPiece = 1 << 20;

    // Streams the whole of an open blob into a new file made from `pattern` (ending in XXXXXX).
    // Throws DatabaseReadError with the system's or SQLite's words; nothing is left behind.
    static std::unique_ptr<SpillFile> FromBlob(SqliteBlob& blob, const std::string& pattern);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }

    // Calls `onPiece(data, n, offset)` for each piece in order. Throws DatabaseReadError when the
    // file cannot be read or is shorter than it was written.
    using OnPiece = std::function<void(const char* data, int n, std::int64_t offset)>;
    void ForEachPiece(const OnPiece& onPiece) const;
    // The whole value in memory: only for a long text, which SQLite cannot write in pieces.
    std::string ReadAll() const;
    // Whether both files hold the same bytes; false when the other cannot be read, and throws
    // like ForEachPiece when this one cannot.
    bool SameBytes(const SpillFile& other) const;

  private:
    SpillFile(std::string path, std::int64_t size) : path_(std::move(path)), size_(size) {}
    std::string path_;
    std::int64_t size_ = 0;
};

}  // namespace orvanta
