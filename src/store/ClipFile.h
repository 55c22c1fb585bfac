#pragma once
// A clip file written under a temporary name beside its target and renamed over the target only
// when complete, so a failure never leaves a half-written clip where a whole one is expected.
#include <QByteArray>
#include <QString>
#include <cstddef>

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
    QByteArray target_;
    QByteArray temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace orvanta
