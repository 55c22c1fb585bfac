#include "tables/TablePageLoader.h"

#include "tables/JpegPicture.h"

namespace orvanta {

void TablePageLoader::Load(const QString& file, int ticket, QSize box) {
    if (box.isValid()) {
        try {
            const JpegPreview preview = LoadJpegPreview(file, box);
            if (preview.picture.size() == preview.pageSize) {  // shown large: decoded whole
                emit loaded(ticket, preview.picture, QString());
                return;
            }
            emit previewed(ticket, preview.picture, preview.pageSize);
        } catch (const JpegLoadError&) {
            // The whole decode below meets the same fault and reports it.
        }
    }
    try {
        emit loaded(ticket, LoadJpegPicture(file), QString());
    } catch (const JpegLoadError& e) {
        emit loaded(ticket, QImage(), QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace orvanta
