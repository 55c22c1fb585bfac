// The control strip of the video pages on its own: each widget tells its own intent, and the right
// click on a group opens that group's menu.
#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "PlaybackTestSupport.h"
#include "playback/PlayerControls.h"

namespace orvanta::test {
namespace {

class PlayerControlsTest : public ::testing::TestWithParam<PlayerControls::Speed> {
  protected:
    void SetUp() override {
        App();
        controls = std::make_unique<PlayerControls>(GetParam());
        controls->resize(600, 120);
        controls->show();
        for (const char* signal : {"playRequested()", "pauseRequested()", "positionMoved(int)",
                                   "speedMoved(int)", "volumeMoved(int)", "normalSpeedRequested()",
                                   "muteRequested()", "maximumRequested()"}) {
            spies[signal] = std::make_unique<QSignalSpy>(
                controls.get(), (QByteArray("2") + signal).constData());  // as SIGNAL() writes it
        }
    }
    bool WithSpeed() const { return GetParam() == PlayerControls::WithSpeed; }

    std::unique_ptr<PlayerControls> controls;
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
};

TEST_P(PlayerControlsTest, EachWidgetTellsItsOwnIntent) {
    struct Case {
        const char* what;
        bool speed;  // a widget of the speed group
        std::function<void(PlayerControls&)> act;
        const char* signal;
        int value;  // the signal's argument, or -1 for none
    };
    const Case cases[] = {
        {"Play clicked", false,
         [](PlayerControls& c) { QTest::mouseClick(c.playButton, Qt::LeftButton); },
         "playRequested()", -1},
        {"Pause clicked", false,
         [](PlayerControls& c) { QTest::mouseClick(c.pauseButton, Qt::LeftButton); },
         "pauseRequested()", -1},
        {"position bar moved", false,
         [](PlayerControls& c) {
             c.positionBar->setMaximum(300);
             c.positionBar->setValue(120);
         },
         "positionMoved(int)", 120},
        {"speed bar moved", true, [](PlayerControls& c) { c.speedBar->setValue(13); },
         "speedMoved(int)", 13},
        {"volume bar moved", false, [](PlayerControls& c) { c.volumeBar->setValue(40); },
         "volumeMoved(int)", 40},
        {"Normal speed", true, [](PlayerControls& c) { c.normalSpeedAction->trigger(); },
         "normalSpeedRequested()", -1},
        {"Mute", false, [](PlayerControls& c) { c.muteAction->trigger(); }, "muteRequested()", -1},
        {"Maximum", false, [](PlayerControls& c) { c.maximumAction->trigger(); },
         "maximumRequested()", -1},
    };
    for (const Case& c : cases) {
        if (c.speed && !WithSpeed()) continue;
        for (auto& [name, spy] : spies) spy->clear();
        c.act(*controls);
        for (auto& [name, spy] : spies) {
            EXPECT_EQ(spy->count(), name == c.signal ? 1 : 0) << c.what << ": " << name;
        }
        const QSignalSpy& fired = *spies[c.signal];
        if (c.value >= 0 && fired.count() == 1) {
            EXPECT_EQ(fired.at(0).at(0).toInt(), c.value) << c.what;
        }
    }
}

TEST_P(PlayerControlsTest, RightClickOnAGroupOpensItsMenu) {
    struct Case {
        QMenu* menu;
        std::vector<QWidget*> widgets;
        QStringList items;  // "" for a separator
    };
    std::vector<Case> cases = {{controls->volumeMenu,
                                {controls->volumeGroup, controls->volumeBox, controls->volumeBar},
                                {"Mute", "", "Maximum"}}};
    if (WithSpeed()) {
        cases.push_back({controls->speedMenu,
                         {controls->speedGroup, controls->speedBox, controls->speedBar},
                         {"Normal speed"}});
    } else {
        EXPECT_EQ(controls->speedGroup, nullptr);
        EXPECT_EQ(controls->speedMenu, nullptr);
        for (const QGroupBox* group : controls->findChildren<QGroupBox*>())
            EXPECT_NE(group->title(), "Speed") << "the source page has no speed";
    }
    for (const Case& c : cases) {
        QStringList items;
        for (const QAction* action : c.menu->actions())
            items << (action->isSeparator() ? QString() : action->text());
        EXPECT_EQ(items, c.items);
        for (QWidget* widget : c.widgets) {
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    widget->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(widget, &click);
            EXPECT_TRUE(WaitUntil([&] { return c.menu->isVisible(); }))
                << c.items.first().toStdString() << " on " << widget->metaObject()->className();
            c.menu->hide();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PlayerControlsTest,
                         ::testing::Values(PlayerControls::WithSpeed, PlayerControls::WithoutSpeed),
                         [](const auto& info) {
                             return info.param == PlayerControls::WithSpeed ? "Scene" : "Source";
                         });

}  // namespace
}  // namespace orvanta::test
