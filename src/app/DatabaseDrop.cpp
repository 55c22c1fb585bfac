#include "app/DatabaseDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "platform/FileNameBytes.h"

namespace orvanta {

namespace {

// The one local file a drag carries, else empty.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    // The path's bytes as the drag carries them (percent-encoded), not toLocalFile's UTF-8 reading,
    // which turns a name that is not UTF-8 into one that does not exist.
    const QUrl& url = urls.front();
    if (!url.host().isEmpty()) return url.toLocalFile();  // a share's name: Qt's own reading
    return DecodeFileName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

}  // namespace

DatabaseDrop::DatabaseDrop(std::vector<QWidget*> windows, std::function<void(const QString&)> open)
    : windows_(std::move(windows)), open_(std::move(open)) {
    for (QWidget* window : windows_) window->setAcceptDrops(true);
    qApp->installEventFilter(this);
}

DatabaseDrop::~DatabaseDrop() { qApp->removeEventFilter(this); }

bool DatabaseDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) ||
        !watched->isWidgetType())
        return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    const QString file = DroppedFile(drop->mimeData());
    if (file.isEmpty()) return false;
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // The drag's source waits for the drop to finish, so the opening comes after it.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [this, file] { open_(file); }, Qt::QueuedConnection);
    return true;
}

}  // namespace orvanta
