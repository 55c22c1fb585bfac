#pragma once
// Runs map pages in the real browser engine with the network answered locally: the map service's
// script address is redirected to a stand-in that records every call the page makes into the
// global array `mapCalls`; every other http(s) request (map tiles) is blocked and noted.
#include <QMutex>
#include <QStringList>
#include <QVariant>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <functional>

class QWebEnginePage;

namespace orvanta::test {

// Registers the stand-in's URL scheme; must run before the QApplication exists.
void RegisterFakeMapsScheme();
// Installs the interceptor and the stand-in on the default profile (the one the map window uses).
void InstallFakeNetwork();

class FakeNetwork : public QWebEngineUrlRequestInterceptor {
  public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    QStringList Blocked() const;
    QStringList MapScriptRequests() const;
    void Clear();

  private:
    mutable QMutex mutex_;
    QStringList blocked_;
    QStringList mapScripts_;
};

class FakeMapsScript : public QWebEngineUrlSchemeHandler {
  public:
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

FakeNetwork& Network();

// Processes events until `done` holds or `ms` pass; returns whether it held.
bool WaitUntil(const std::function<bool()>& done, int ms = 60000);
// Runs a script in the page and returns its result.
QVariant RunJavaScript(QWebEnginePage* page, const QString& script);
// Console errors of the pages made by WatchedPage.
QStringList& ScriptErrors();
// A page that reports its console errors into ScriptErrors(); give it to the view under test.
QWebEnginePage* WatchedPage(QObject* parent);

}  // namespace orvanta::test
