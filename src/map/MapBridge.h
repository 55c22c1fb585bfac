#pragma once
// The map page's line back to the window: a QWebChannel object that the page's bridge script
// calls on a marker click and a right-click, and from which it learns the current scene's marker.
#include <QObject>
#include <QString>

class QWebEnginePage;

namespace orvanta {

class MapBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentMarker READ CurrentMarker NOTIFY currentChanged)
    Q_PROPERTY(QString currentScene READ CurrentScene NOTIFY currentChanged)
    // What the page says when its map cannot be loaded; %1 is the server that cannot be reached.
    Q_PROPERTY(QString offlineNote READ OfflineNote CONSTANT)

  public:
    explicit MapBridge(QObject* parent = nullptr);

    // Connects `page` to this object and adds the bridge script to every document it loads;
    // does nothing for the page it is already connected to.
    void Attach(QWebEnginePage* page);
    // The marker (see MarkerRows.h) and id of the scene the next page is built for.
    void SetCurrent(int marker, const QString& scene);
    int CurrentMarker() const { return currentMarker_; }
    const QString& CurrentScene() const { return currentScene_; }
    static QString OfflineNote();

    // Called by the page's script.
    Q_INVOKABLE void markerClicked(int marker);
    Q_INVOKABLE void mapRightClicked(double latitude, double longitude);

  signals:
    void currentChanged();
    void MarkerClicked(int marker);
    void RightClicked(double latitude, double longitude);

  private:
    QWebEnginePage* page_ = nullptr;
    int currentMarker_ = -1;
    QString currentScene_;
};

// A coordinate as the description shows it: six decimals (about 0.1 m), no trailing zeros.
QString CoordinateText(double degrees);

}  // namespace orvanta
