#include "app/VisualStyle.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include "platform/Logging.h"

// The style sheet lives in this static library's resources, which the linker keeps only when
// something refers to them.
static void InitStyleResources() { Q_INIT_RESOURCE(app); }

namespace orvanta {

namespace {

const QString kDesktopStyleKey = QStringLiteral("Appearance/DesktopStyle");
const QString kDesignStyle = QStringLiteral("RUBYGRAPHITE");

// The style the platform gave the application before the design's replaced it.
QString& DesktopStyleName() {
    static QString name;
    return name;
}

void NoteDesktopStyle(QApplication& app) {
    if (DesktopStyleName().isEmpty() && app.style()) DesktopStyleName() = app.style()->name();
}

void ApplyDesktopStyle(QApplication& app) {
    app.setStyleSheet(QString());
    if (QStyle* desktop = QStyleFactory::create(DesktopStyleName())) app.setStyle(desktop);
}

}  // namespace

QString ApplyVisualStyle(QApplication& app, const QString& name) {
    InitStyleResources();
    NoteDesktopStyle(app);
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

bool DesktopStyleChosen() {
    return QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"))
        .value(kDesktopStyleKey, false)
        .toBool();
}

void ChooseDesktopStyle(bool desktop) {
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"))
        .setValue(kDesktopStyleKey, desktop);
}

QString ApplyChosenStyle(QApplication& app) {
    NoteDesktopStyle(app);
    if (!DesktopStyleChosen()) return ApplyVisualStyle(app, kDesignStyle);
    ApplyDesktopStyle(app);
    return {};
}

QAction* MakeDesktopStyleAction(QObject* parent) {
    auto* action =
        new QAction(QCoreApplication::translate("orvanta::VisualStyle", "&Desktop style"), parent);
    action->setObjectName(QStringLiteral("desktopStyleAction"));
    action->setCheckable(true);
    action->setChecked(DesktopStyleChosen());
    action->setToolTip(QCoreApplication::translate("orvanta::VisualStyle",
                                                   "Look like the other programs of the desktop"));
    QObject::connect(action, &QAction::toggled, action, [](bool desktop) {
        ChooseDesktopStyle(desktop);
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app) return;
        // The design's sheet is compiled in; should it fail all the same, the log says why.
        if (const QString problem = ApplyChosenStyle(*app); !problem.isEmpty())
            qCWarning(lcApp) << problem;
    });
    return action;
}

}  // namespace orvanta
