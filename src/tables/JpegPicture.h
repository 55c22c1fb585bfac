#pragma once
// Loading a table page: a JPEG file decoded with libjpeg into a picture, whole or, for the first
// look at a large page, straight at a reduced size.
#include <QImage>
#include <QSize>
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

struct JpegPreview {
    QImage picture;
    QSize pageSize;  // of the whole picture
};

// Decodes the file at the smallest of libjpeg's reduced sizes (N/8 of the page, N from 1 to 8)
// that still covers the page fitted into `box` with its aspect ratio kept: the reduction happens
// inside the decoder's transform, so a page of many megapixels shown small costs a fraction of
// the whole decode. Errors as LoadJpegPicture.
JpegPreview LoadJpegPreview(const QString& path, QSize box);

// libjpeg's scale (N/8) for a preview of a `page` shown fitted into `box`.
int PreviewEighths(QSize page, QSize box);

}  // namespace orvanta
