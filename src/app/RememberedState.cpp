#include "app/RememberedState.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QWidget>

#include "app/WindowPlacement.h"
#include "platform/FileNameBytes.h"
#include "platform/Logging.h"

namespace orvanta {

namespace {

const char* StatusText(QSettings::Status status) {
    return status == QSettings::AccessError ? "it cannot be read or written"
                                            : "it is not a settings file";
}

// Without a window manager's answer yet, a title bar and thin borders are assumed.
constexpr QMargins kAssumedFrame{4, 30, 4, 4};

}  // namespace

RememberedState::RememberedState()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvanta"),
                QStringLiteral("Orvanta")) {
    if (settings_.status() != QSettings::NoError) {
        qCWarning(lcApp).noquote() << "Settings file" << settings_.fileName()
                                   << "is not used:" << StatusText(settings_.status());
    }
    recent_ = RecentFiles(settings_.value(QStringLiteral("Recent/Files")).toStringList());
    // Written out so that a user finds the switch in the file.
    if (!settings_.contains(QStringLiteral("Start/ReopenLastDatabase")))
        settings_.setValue(QStringLiteral("Start/ReopenLastDatabase"), true);
}

void RememberedState::PlaceWindows(const std::vector<QWidget*>& windows) {
    for (QWidget* window : windows) {
        const QString key = QStringLiteral("Windows/") + window->objectName();
        if (window->restoreGeometry(
                settings_.value(key + QStringLiteral("/Geometry")).toByteArray())) {
            if (auto* main = qobject_cast<QMainWindow*>(window))
                main->restoreState(settings_.value(key + QStringLiteral("/State")).toByteArray());
            continue;
        }
        const QScreen* screen = window->screen();
        if (!screen) continue;
        const QRect place =
            ArrangeFirstStart(screen->availableGeometry(), kAssumedFrame).Of(window->objectName());
        if (place.isValid()) window->setGeometry(place);
    }
}

std::vector<QWidget*> RememberedState::OpenAtExit(const std::vector<QWidget*>& windows) const {
    std::vector<QWidget*> open;
    for (QWidget* window : windows) {
        if (settings_
                .value(QStringLiteral("Windows/") + window->objectName() + QStringLiteral("/Open"))
                .toBool())
            open.push_back(window);
    }
    return open;
}

void RememberedState::SaveWindows(const std::vector<QWidget*>& windows) {
    for (const QWidget* window : windows) {
        const QString key = QStringLiteral("Windows/") + window->objectName();
        settings_.setValue(key + QStringLiteral("/Geometry"), window->saveGeometry());
        settings_.setValue(key + QStringLiteral("/Open"), window->isVisible());
        if (const auto* main = qobject_cast<const QMainWindow*>(window))
            settings_.setValue(key + QStringLiteral("/State"), main->saveState());
    }
    Write();
}

void RememberedState::RestoreControls(const Controls& c) {
    bool ok = false;
    if (c.volume) {
        const int volume = settings_.value(QStringLiteral("Controls/Volume")).toInt(&ok);
        if (ok && volume >= c.volume->minimum() && volume <= c.volume->maximum())
            c.volume->setValue(volume);
    }
    for (QComboBox* box : c.choices) {
        const int at = box->findText(
            settings_.value(QStringLiteral("Controls/") + box->objectName()).toString());
        if (at >= 0) box->setCurrentIndex(at);
    }
    // The map is rebuilt with these when it is next shown, not now.
    if (c.mapZoom) {
        const int zoom = settings_.value(QStringLiteral("Controls/MapZoom")).toInt(&ok);
        const QSignalBlocker quiet(c.mapZoom);
        if (ok && zoom >= c.mapZoom->minimum() && zoom <= c.mapZoom->maximum())
            c.mapZoom->setValue(zoom);
    }
    const QString type = settings_.value(QStringLiteral("Controls/MapType")).toString();
    for (QAction* action : c.mapTypes) {
        if (action->objectName() == type) action->setChecked(true);
    }
}

void RememberedState::SaveControls(const Controls& c) {
    if (c.volume) settings_.setValue(QStringLiteral("Controls/Volume"), c.volume->value());
    for (const QComboBox* box : c.choices)
        settings_.setValue(QStringLiteral("Controls/") + box->objectName(), box->currentText());
    if (c.mapZoom) settings_.setValue(QStringLiteral("Controls/MapZoom"), c.mapZoom->value());
    for (const QAction* action : c.mapTypes) {
        if (action->isChecked())
            settings_.setValue(QStringLiteral("Controls/MapType"), action->objectName());
    }
    Write();
}

QString RememberedState::DatabaseToReopen() const {
    if (!settings_.value(QStringLiteral("Start/ReopenLastDatabase"), true).toBool()) return {};
    const QString last = LastDatabase();
    if (last.isEmpty()) return {};
    if (!IsRegularFile(last)) {
        qCInfo(lcApp).noquote() << "The last database" << last << "is gone; nothing is reopened";
        return {};
    }
    return last;
}

QString RememberedState::LastDatabase() const {
    return settings_.value(QStringLiteral("Start/LastDatabase")).toString();
}

void RememberedState::DatabaseOpened(const QString& path) {
    recent_.Add(path);
    settings_.setValue(QStringLiteral("Recent/Files"), recent_.Files());
    settings_.setValue(QStringLiteral("Start/LastDatabase"), path);
    Write();
}

void RememberedState::ForgetRecent(const QString& path) {
    recent_.Remove(path);
    settings_.setValue(QStringLiteral("Recent/Files"), recent_.Files());
    Write();
}

void RememberedState::Write() {
    settings_.sync();
    if (settings_.status() != QSettings::NoError) {
        qCWarning(lcApp).noquote() << "Settings file" << settings_.fileName()
                                   << "was not written:" << StatusText(settings_.status());
    }
}

}  // namespace orvanta
