#pragma once
// Decoding table pages off the GUI thread: a page of a 4x10 table is a JPEG of several megapixels,
// whose decoding would hold the window. One long-lived worker on its own thread takes the files
// in order and answers with the picture; a page about to be shown small comes first as a reduced
// decode (a fraction of the work), then whole.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include "platform/WorkerThread.h"

namespace orvanta {

class TablePageLoader : public QObject {
    Q_OBJECT
  public slots:
    // With a valid `box` (the size the page is fitted into), `previewed` comes before `loaded`
    // when a reduced decode is smaller than the page.
    void Load(const QString& file, int ticket, QSize box = QSize());

  signals:
    // A reduced picture of `file` that covers the box; the whole one follows.
    void previewed(int ticket, const QImage& picture, QSize pageSize);
    // The picture of `file`, or a null picture and libjpeg's words in `error`.
    void loaded(int ticket, const QImage& picture, const QString& error);
};

// Owns the loader's thread; it ends (after the page at hand) with this object.
class TablePageLoaderThread : public WorkerThread<TablePageLoader> {
  public:
    TablePageLoaderThread() : WorkerThread("table pages") {}
    TablePageLoader* loader() const { return worker(); }
};

}  // namespace orvanta
