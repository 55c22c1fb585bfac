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

// The three steps below hold nothing with a destructor: a libjpeg error jumps back into them.
bool ReadHeader(Decompressor& d, std::FILE* file) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_stdio_src(&d.info, file);
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool StartDecoding(Decompressor& d, int eighths) {
    if (setjmp(d.errors.jump)) return false;
    d.info.out_color_space = JCS_RGB;
    d.info.scale_num = static_cast<unsigned>(eighths);
    d.info.scale_denom = 8;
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

// libjpeg's own rounding of a side scaled by N/8.
int ScaledSide(int side, int eighths) { return (side * eighths + 7) / 8; }

// The picture at `eighths`/8 of its size, or at whatever `chooseEighths` picks from the page size
// read from the header; the page size goes to `pageSize`.
template <typename ChooseEighths>
QImage Decode(const QString& path, ChooseEighths chooseEighths, QSize* pageSize) {
    std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file) throw JpegLoadError("cannot open " + path.toStdString());
    Decompressor d;
    if (!ReadHeader(d, file.get()))
        throw JpegLoadError(path.toStdString() + ": " + d.errors.message);
    const QSize page(static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height));
    if (pageSize) *pageSize = page;
    if (!StartDecoding(d, chooseEighths(page)))
        throw JpegLoadError(path.toStdString() + ": " + d.errors.message);
    if (d.info.output_components != 3)
        throw JpegLoadError(path.toStdString() + ": not an RGB picture");
    QImage picture(static_cast<int>(d.info.output_width), static_cast<int>(d.info.output_height),
                   QImage::Format_RGB888);
    if (picture.isNull()) throw JpegLoadError(path.toStdString() + ": too large a picture");
    if (!DecodeRows(d, picture)) throw JpegLoadError(path.toStdString() + ": " + d.errors.message);
    return picture;
}

}  // namespace

int PreviewEighths(QSize page, QSize box) {
    const QSize fitted = page.scaled(box, Qt::KeepAspectRatio);
    for (int eighths = 1; eighths < 8; ++eighths)
        if (ScaledSide(page.width(), eighths) >= fitted.width() &&
            ScaledSide(page.height(), eighths) >= fitted.height())
            return eighths;
    return 8;
}

QImage LoadJpegPicture(const QString& path) {
    return Decode(
        path, [](QSize) { return 8; }, nullptr);
}

JpegPreview LoadJpegPreview(const QString& path, QSize box) {
    JpegPreview preview;
    preview.picture = Decode(
        path, [box](QSize page) { return PreviewEighths(page, box); }, &preview.pageSize);
    return preview;
}

}  // namespace orvanta
