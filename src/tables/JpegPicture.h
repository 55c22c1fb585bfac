#pragma once
// Loading a table page: a JPEG file decoded with libjpeg into a picture.
#include <QImage>
#include <QString>
#include <stdexcept>

namespace orvanta {

class JpegLoadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Decodes the whole file into an RGB picture. A damaged or cut-short file is an error (libjpeg's
// own message), never a half-grey picture. Throws JpegLoadError.
QImage LoadJpegPicture(const QString& path);

}  // namespace orvanta
