#include "tables/TablesPage.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QVBoxLayout>

#include "platform/StatusPanels.h"
#include "state/AppState.h"
#include "tables/JpegPicture.h"
#include "tables/TableImage.h"
#include "tables/TableScale.h"
#include "tables/TesselloCommand.h"

namespace orvanta {
namespace {

constexpr int kLooksForAPage = 3;
constexpr unsigned long kLookIntervalMs = 500;

QComboBox* DropDownList(const QStringList& items, int current, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

QGroupBox* GroupOf(const QString& caption, int width, QComboBox*& box, const QStringList& items, int current,
                   QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setFixedWidth(width);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 2, 4, 2);
    box = DropDownList(items, current, group);
    layout->addWidget(box);
    return group;
}

QStringList Numbers(int from, int to) {
    QStringList items;
    for (int i = from; i <= to; ++i) items << QString::number(i);
    return items;
}

}  // namespace

TablesPage::TablesPage(AppState& state, QWidget* parent) : QWidget(parent), state_(state) { BuildControls(); }

void TablesPage::BuildControls() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* scrollMargins = new QVBoxLayout;
    scrollMargins->setContentsMargins(3, 3, 3, 3);
    ScrollBox2 = new QScrollArea(this);
    Image2 = new TableImage;
    ScrollBox2->setWidget(Image2);
    ScrollBox2->setWidgetResizable(true);  // fills the scroll box at start
    scrollMargins->addWidget(ScrollBox2);
    page->addLayout(scrollMargins, 1);

    TrackBar7 = new QSlider(Qt::Horizontal, this);
    TrackBar7->setFixedHeight(40);
    TrackBar7->setRange(1, 1);
    TrackBar7->setValue(1);
    TrackBar7->setTickPosition(QSlider::TicksBelow);
    TrackBar7->setPageStep(1);
    page->addWidget(TrackBar7);

    Panel7 = new QWidget(this);
    Panel7->setFixedHeight(45);
    auto* strip = new QHBoxLayout(Panel7);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    Scale = GroupOf("Scale", 70, ComboBox2, {"Fit", "25%", "33%", "50%", "100%", "150%", "200%"}, 0, Panel7);
    GroupBox5 = GroupOf("Columns", 60, ComboBox3, Numbers(1, 4), 2, Panel7);
    GroupBox6 = GroupOf("Rows", 60, ComboBox4, Numbers(1, 10), 2, Panel7);
    GroupBox7 = GroupOf("Pages", 60, ComboBox5, Numbers(1, 10), 0, Panel7);
    strip->addWidget(Scale);
    for (QGroupBox* group : {GroupBox5, GroupBox6, GroupBox7}) {
        strip->addSpacing(10);
        strip->addWidget(group);
    }
    strip->addStretch(1);
    auto button = [this, strip](const QString& caption) {
        auto* b = new QPushButton(caption, Panel7);
        b->setFixedSize(100, 39);
        strip->addWidget(b);
        return b;
    };
    BitBtn9 = button("First");
    BitBtn10 = button("Previous");
    BitBtn11 = button("Next");
    BitBtn12 = button("Last");
    page->addWidget(Panel7);

    StatusBar3 = new StatusPanels({}, this);
    StatusBar3->hide();

    connect(TrackBar7, &QSlider::valueChanged, this, &TablesPage::ShowPageAtBar);
    connect(BitBtn9, &QPushButton::clicked, this, &TablesPage::ShowFirstPage);
    connect(BitBtn10, &QPushButton::clicked, this, &TablesPage::ShowPreviousPage);
    connect(BitBtn11, &QPushButton::clicked, this, &TablesPage::ShowNextPage);
    connect(BitBtn12, &QPushButton::clicked, this, &TablesPage::ShowLastPage);
    // Only the user's choice: a selection made by the program runs nothing.
    connect(ComboBox2, &QComboBox::activated, this, &TablesPage::ApplyScale);
}

QStringList TablesPage::MakeCommandArguments() const {
    return TesselloArguments(ComboBox3->currentText(), ComboBox4->currentText(), ComboBox5->currentText(),
                             state_.SceneVideoFile, state_.TableImageBase);
}

QString TablesPage::PageFile(int page) const { return TablePageFile(state_.TableImageBase, page); }

void TablesPage::MakeTables() {
    const int pages = ComboBox5->currentIndex() + 1;
    if (pages >= TrackBar7->minimum()) TrackBar7->setMaximum(pages);
    TrackBar7->setValue(1);
    // The previous maker could still write a page 1 of the old table after it is deleted.
    maker_.Stop();
    QFile::remove(PageFile(1));
    maker_.Start(state_.ExeDir + "/tessello", MakeCommandArguments());
    QThread::msleep(kLookIntervalMs);
    ComboBox2->setCurrentIndex(0);
    ShowTablePage();
}

void TablesPage::ShowTablePage() {
    const QString file = PageFile(TrackBar7->value());
    for (int look = 0; look < kLooksForAPage; ++look) {
        if (!QFileInfo::exists(file)) {
            QThread::msleep(kLookIntervalMs);
            continue;
        }
        try {
            Image2->setPicture(LoadJpegPicture(file));
        } catch (const JpegLoadError&) {
            continue;  // not loadable yet: look again at once
        }
        Image2->repaint();
        ApplyScale();
        state_.SceneTablesMade = true;
        return;
    }
}

void TablesPage::ShowPageAtBar() { ShowTablePage(); }

void TablesPage::ShowFirstPage() { TrackBar7->setValue(TrackBar7->minimum()); }

void TablesPage::ShowPreviousPage() {
    if (TrackBar7->minimum() < TrackBar7->value()) TrackBar7->setValue(TrackBar7->value() - 1);
}

void TablesPage::ShowNextPage() {
    if (TrackBar7->value() < TrackBar7->maximum()) TrackBar7->setValue(TrackBar7->value() + 1);
}

void TablesPage::ShowLastPage() { TrackBar7->setValue(TrackBar7->maximum()); }

void TablesPage::ApplyScale() {
    QScrollBar* horizontal = ScrollBox2->horizontalScrollBar();
    QScrollBar* vertical = ScrollBox2->verticalScrollBar();
    if (ComboBox2->currentIndex() == 0) {
        Image2->resize(10, 10);
        horizontal->setValue(0);
        vertical->setValue(0);
        ScrollBox2->setWidgetResizable(true);  // the picture is drawn fitted, without scroll bars
        return;
    }
    ScrollBox2->setWidgetResizable(false);
    if (const auto size = ScaledTableSize(ComboBox2->currentIndex(), Image2->picture().size()))
        Image2->resize(*size);
    horizontal->setValue(0);
    vertical->setValue(0);
    Image2->move(0, 0);
}

}  // namespace orvanta
