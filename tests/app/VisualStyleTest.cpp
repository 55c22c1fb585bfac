// The program's look: the design's style sheet by default; View > Desktop style gives the
// desktop's own style (here the one QT_STYLE_OVERRIDE names, as a desktop would), at once, in
// every window, and at the next start.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

#include "AppFixture.h"
#include "app/VisualStyle.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_style_tests");

class Style : public ProgramFixture {
  protected:
    // Empty under a style sheet, whose own style stands in front of the application's.
    QString StyleName() const { return g_app->style()->name().toLower(); }
    // The View menu's "Desktop style" in the real main window's menu bar.
    QAction* DesktopStyleItem() {
        for (QAction* menu : app->mainWindow->menuBar()->actions()) {
            if (!menu->menu() || menu->text() != "&View") continue;
            for (QAction* item : menu->menu()->actions())
                if (item->text() == "&Desktop style") return item;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(Style, TheDesignsLookIsTheDefaultAndTheDesktopsIsOfferedAndRemembered) {
    ASSERT_EQ(qgetenv("QT_STYLE_OVERRIDE"), "Windows") << "the test's stand-in desktop style";
    // A first start: the design's look.
    ASSERT_TRUE(ApplyChosenStyle(*g_app).isEmpty());
    EXPECT_TRUE(g_app->styleSheet().contains("#9b1b30")) << "the ruby accent";
    EXPECT_NE(StyleName(), "windows");
    QAction* item = DesktopStyleItem();
    ASSERT_NE(item, nullptr) << "no View > Desktop style";
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());

    // The desktop's look at once, remembered for the next start.
    item->trigger();
    EXPECT_TRUE(g_app->styleSheet().isEmpty());
    EXPECT_EQ(StyleName(), "windows");
    EXPECT_TRUE(app->scenesList->styleSheet().isEmpty());
    ASSERT_TRUE(ApplyVisualStyle(*g_app, "RUBYGRAPHITE").isEmpty());  // as before a restart
    ASSERT_TRUE(ApplyChosenStyle(*g_app).isEmpty());
    EXPECT_TRUE(g_app->styleSheet().isEmpty()) << "the choice did not last";
    EXPECT_EQ(StyleName(), "windows");
    std::unique_ptr<QAction> next(MakeDesktopStyleAction(nullptr));
    EXPECT_TRUE(next->isChecked()) << "the next start's menu shows the choice";

    // And back to the design's look.
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(g_app->styleSheet().contains("#9b1b30"));
    EXPECT_NE(StyleName(), "windows");
    EXPECT_FALSE(DesktopStyleChosen());
}
