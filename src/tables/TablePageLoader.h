#pragma once
// Decoding table pages off the GUI thread: a page of a 4x10 table is a JPEG of several megapixels,
// whose decoding would hold the window. One long-lived worker on its own thread takes the files
// in order and answers with the picture.
#include <QImage>
#include <QObject>
#include <QString>
#include <QThread>

namespace orvanta {

class TablePageLoader : public QObject {
    Q_OBJECT
  public slots:
    void Load(const QString& file, int ticket);

  signals:
    // The picture of `file`, or a null picture and libjpeg's words in `error`.
    void loaded(int ticket, const QImage& picture, const QString& error);
};

// Owns the loader's thread; it ends (after the page at hand) with this object.
class TablePageLoaderThread {
  public:
    TablePageLoaderThread();
    ~TablePageLoaderThread();
    TablePageLoaderThread(const TablePageLoaderThread&) = delete;
    TablePageLoaderThread& operator=(const TablePageLoaderThread&) = delete;
    TablePageLoader* loader() const { return loader_; }

  private:
    QThread thread_;
    TablePageLoader* loader_;
};

}  // namespace orvanta
