// The about box on the offscreen platform. The offscreen platform keeps a pointer position that
// QCursor::setPos moves, so the real timer and the real QCursor::pos are exercised.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "help/AboutDialog.h"
#include "help/BevelPanel.h"
#include "help/HelpSettings.h"
#include "help/LinkLabel.h"
#include "ui/ScriptedDialogs.h"

namespace orvanta {
namespace {

// Never destroyed: a QApplication torn down by static destructors after main crashes.
QApplication& App() {
    static int argc = 1;
    static char name[] = "help_about_box";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

int NotHiddenCount(const AboutDialog& box) {
    int count = 0;
    for (QLabel* image : box.gazeImages) count += image->isHidden() ? 0 : 1;
    return count;
}

class AboutDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        App();
        static QTemporaryDir config;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    }
    void SetUp() override {
        qputenv("AboutLinkText", "Visit the project's pages");
        qputenv("AboutLinkAddress", "https://about.example/orvanta?from=box");
    }
    void TearDown() override {
        qunsetenv("AboutLinkText");
        qunsetenv("AboutLinkAddress");
    }
    // Moves the pointer and waits for the box's own timer to show `picture` alone.
    void ExpectPictureAfterTick(AboutDialog& box, QPoint cursor, int picture) {
        QCursor::setPos(cursor);
        ASSERT_EQ(QCursor::pos(), cursor) << "the platform did not move the pointer";
        EXPECT_TRUE(WaitFor([&] { return box.VisiblePicture() == picture; }))
            << "pointer (" << cursor.x() << "," << cursor.y() << ") shows " << box.VisiblePicture();
        EXPECT_EQ(NotHiddenCount(box), 1);
    }
    RecordingOpener opener;
};

TEST_F(AboutDialogTest, LaysOutItsLabelsPicturesAndButton) {
    AboutDialog box(opener);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About program"));
    EXPECT_EQ(box.size(), QSize(320, 216));
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "a dialog border does not resize";
    EXPECT_EQ(box.bevelPanel->geometry(), QRect(8, 8, 304, 169));
    EXPECT_EQ(box.productName->text(), QStringLiteral("Orvanta"));
    EXPECT_EQ(box.productName->pos(), QPoint(111, 21));
    EXPECT_TRUE(box.productName->font().bold());
    EXPECT_EQ(box.version->text(), QStringLiteral("Version 1.0"));
    EXPECT_EQ(box.version->pos(), QPoint(111, 40));
    EXPECT_TRUE(box.version->font().bold());
    EXPECT_EQ(box.notice->pos(), QPoint(5, 122));
    EXPECT_FALSE(box.notice->text().isEmpty());
    EXPECT_EQ(box.commentsLink->pos(), QPoint(5, 141));
    EXPECT_EQ(box.commentsLink->text(), QStringLiteral("Visit the project's pages"));
    EXPECT_TRUE(box.commentsLink->wordWrap());
    EXPECT_EQ(box.commentsLink->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(box.commentsLink->LinkColour(), box.palette().color(QPalette::Link))
        << "the system's link colour";
    EXPECT_LE(box.commentsLink->geometry().bottom(), box.bevelPanel->height())
        << "link label overflows the panel";
    EXPECT_EQ(box.okButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(box.okButton->geometry(), QRect(109, 183, 75, 25));
    EXPECT_TRUE(box.okButton->isDefault());
    for (QLabel* image : box.gazeImages) {
        EXPECT_EQ(image->parentWidget(), box.bevelPanel);
        EXPECT_EQ(image->geometry(), QRect(5, 16, 100, 100));
        EXPECT_EQ(image->pixmap().size(), QSize(100, 100));
    }
    EXPECT_EQ(box.VisiblePicture(), 0) << "all pictures hidden before the first tick";
    EXPECT_TRUE(box.gazeTimer->isActive());
    EXPECT_EQ(box.gazeTimer->interval(), 100);
}

TEST_F(AboutDialogTest, GazeFollowsPointerWhileTheBoxIsHidden) {
    AboutDialog box(opener);
    box.move(300, 200);  // never shown: no frame, so the outer corner is (300, 200)
    ASSERT_FALSE(box.isVisible());
    const QPoint corner = box.frameGeometry().topLeft();
    ExpectPictureAfterTick(box, corner + QPoint(-50, -50), 1);
    ExpectPictureAfterTick(box, corner + QPoint(55, 66), 5);
    ExpectPictureAfterTick(box, corner + QPoint(105, 116), 9);
    ExpectPictureAfterTick(box, corner + QPoint(4, 16), 4);
    ExpectPictureAfterTick(box, corner + QPoint(5, 15), 2);
}

TEST_F(AboutDialogTest, RectangleIsAnchoredAtTheOuterCornerAndKeepsFollowingAfterClosing) {
    AboutDialog box(opener);
    box.move(400, 300);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QPoint corner = box.frameGeometry().topLeft();
    // The pictures themselves lie further right and lower (panel offset, and any frame); the
    // rule still measures from the outer corner.
    ASSERT_GT(box.gazeImages[0]->mapToGlobal(QPoint(0, 0)).x(), corner.x() + 5);
    ExpectPictureAfterTick(box, corner + QPoint(5, 16), 5);
    ExpectPictureAfterTick(box, corner + QPoint(105, 66), 6);
    ExpectPictureAfterTick(box, corner + QPoint(55, 116), 8);

    QTest::keyClick(&box, Qt::Key_Return);  // the default button
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    ExpectPictureAfterTick(box, corner + QPoint(200, -10), 3);
    ExpectPictureAfterTick(box, corner + QPoint(-1, 500), 7);
}

TEST_F(AboutDialogTest, LinkStaysReadableUnderADarkStyleSheet) {
    qApp->setStyleSheet(QStringLiteral("QWidget { background-color: #2b2d31; color: #e4e4e7; }"));
    {
        AboutDialog box(opener);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QColor background =
            box.commentsLink->palette().color(box.commentsLink->backgroundRole());
        ASSERT_EQ(background, QColor(0x2b, 0x2d, 0x31));
        const QColor link = box.commentsLink->LinkColour();
        EXPECT_GT(link.lightness() - background.lightness(), 100) << qPrintable(link.name());
        EXPECT_EQ(link.hslHue(), box.commentsLink->palette().color(QPalette::Link).hslHue())
            << "still the link's hue";
        EXPECT_NE(link, box.commentsLink->palette().color(QPalette::WindowText))
            << "not plain text colour";
    }
    qApp->setStyleSheet(QString());
}

// Without an address of the project or of the settings there is no link to show; the text
// alone, without an address, shows nothing either, and an address without a text is its own text.
TEST_F(AboutDialogTest, LinkLabelNeedsAnAddress) {
    if (*kDefaultAboutLinkAddress != '\0') GTEST_SKIP() << "the project has a home page";
    qunsetenv("AboutLinkAddress");
    {
        AboutDialog box(opener);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_FALSE(box.commentsLink->isVisible());
        box.okButton->setFocus();
        QTest::keyClick(box.okButton, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), box.commentsLink) << "Tab reaches a hidden link";
    }
    qunsetenv("AboutLinkText");
    qputenv("AboutLinkAddress", "https://about.example/only-an-address");
    AboutDialog box(opener);
    EXPECT_FALSE(box.commentsLink->isHidden());
    EXPECT_EQ(box.commentsLink->text(), QStringLiteral("https://about.example/only-an-address"));
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(AboutDialogTest, LinkLabelOpensTheAddressSetting) {
    AboutDialog box(opener);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.commentsLink, Qt::LeftButton);
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("https://about.example/orvanta?from=box")});

    // A press that is dragged off the label is no click.
    QTest::mousePress(box.commentsLink, Qt::LeftButton);
    QTest::mouseRelease(box.commentsLink, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(opener.opened.size(), 1);

    // The keyboard reaches the link with Tab and follows it with Enter or Space; the box's
    // default button does not take that Enter.
    box.okButton->setFocus();
    QTest::keyClick(box.okButton, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box.commentsLink);
    QTest::keyClick(box.commentsLink, Qt::Key_Return);
    QTest::keyClick(box.commentsLink, Qt::Key_Space);
    EXPECT_EQ(opener.opened.size(), 3);
    EXPECT_TRUE(box.isVisible());

    box.okButton->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), 1);
}

}  // namespace
}  // namespace orvanta
