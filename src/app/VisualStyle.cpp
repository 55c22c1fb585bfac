#include "app/VisualStyle.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include "platform/Logging.h"

// The style sheet lives in this static library's resources, which the linker keeps only when
// something refers to them.
static void InitStyleResources() { Q_INIT_RESOURCE(app); }

namespace orvanta {

QString ApplyVisualStyle(QApplication& app, const QString& name) {
    InitStyleResources();
    QFile file(QStringLiteral(":/styles/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp) << "style" << file.fileName() << "not loaded:" << file.errorString();
        return QCoreApplication::translate("orvanta::VisualStyle",
                                           "Can't load the visual style \"%1\": %2")
            .arg(name, file.errorString());
    }
    // Fusion draws every control from the palette and the sheet alike on any desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    return {};
}

}  // namespace orvanta
