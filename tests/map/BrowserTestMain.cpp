// The browser tests need the web engine prepared, the stand-in scheme registered and the
// application constructed before any test runs.
#include <gtest/gtest.h>

#include <QApplication>

#include "BrowserHarness.h"
#include "map/WebEngineSetup.h"

int main(int argc, char** argv) {
    orvanta::PrepareWebEngine();
    orvanta::test::RegisterFakeMapsScheme();
    QApplication app(argc, argv);
    orvanta::test::InstallFakeNetwork();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
