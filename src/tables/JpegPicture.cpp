#include "tables/JpegPicture.h"

#include <QFile>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/JpegErrors.h"

namespace orvanta {
namespace {

struct Decompressor {
    JpegErrorManager errors;
    jpeg_decompress_struct info{};
    Decompressor() {
        // libjpeg only warns about corrupt or missing data and decodes on with grey; for a page
        // that is a failure like any other.
        info.err = errors.Install(JpegErrorManager::Warnings::Fail);
        jpeg_create_decompress(&info);
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The two steps below hold nothing with a destructor: a libjpeg error jumps back into them.
bool StartDecoding(Decompressor& d, std::FILE* file) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_stdio_src(&d.info, file);
    jpeg_read_header(&d.info, TRUE);
    d.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.info);
    return true;
}

bool DecodeRows(Decompressor& d, QImage& picture) {
    if (setjmp(d.errors.jump)) return false;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = picture.scanLine(static_cast<int>(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

}  // namespace

QImage LoadJpegPicture(const QString& path) {
    std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file) throw JpegLoadError("cannot open " + path.toStdString());
    Decompressor d;
    if (!StartDecoding(d, file.get()))
        throw JpegLoadError(path.toStdString() + ": " + d.errors.message);
    if (d.info.output_components != 3)
        throw JpegLoadError(path.toStdString() + ": not an RGB picture");
    QImage picture(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height),
                   QImage::Format_RGB888);
    if (picture.isNull()) throw JpegLoadError(path.toStdString() + ": too large a picture");
    if (!DecodeRows(d, picture)) throw JpegLoadError(path.toStdString() + ": " + d.errors.message);
    return picture;
}

}  // namespace orvanta
