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

QGroupBox* GroupOf(const QString& caption, int width, QComboBox*& box, const QStringList& items,
                   int current, QWidget* parent) {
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

TablesPage::TablesPage(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    BuildControls();
}

void TablesPage::BuildControls() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* scrollMargins = new QVBoxLayout;
    scrollMargins->setContentsMargins(3, 3, 3, 3);
    scrollArea = new QScrollArea(this);
    tableImage = new TableImage;
    scrollArea->setWidget(tableImage);
    scrollArea->setWidgetResizable(true);  // fills the scroll box at start
    scrollMargins->addWidget(scrollArea);
    page->addLayout(scrollMargins, 1);

    pageBar = new QSlider(Qt::Horizontal, this);
    pageBar->setFixedHeight(40);
    pageBar->setRange(1, 1);
    pageBar->setValue(1);
    pageBar->setTickPosition(QSlider::TicksBelow);
    pageBar->setPageStep(1);
    page->addWidget(pageBar);

    controlStrip = new QWidget(this);
    controlStrip->setFixedHeight(45);
    auto* strip = new QHBoxLayout(controlStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    scaleGroup = GroupOf("Scale", 70, scaleBox,
                         {"Fit", "25%", "33%", "50%", "100%", "150%", "200%"}, 0, controlStrip);
    columnsGroup = GroupOf("Columns", 60, columnsBox, Numbers(1, 4), 2, controlStrip);
    rowsGroup = GroupOf("Rows", 60, rowsBox, Numbers(1, 10), 2, controlStrip);
    pagesGroup = GroupOf("Pages", 60, pagesBox, Numbers(1, 10), 0, controlStrip);
    strip->addWidget(scaleGroup);
    for (QGroupBox* group : {columnsGroup, rowsGroup, pagesGroup}) {
        strip->addSpacing(10);
        strip->addWidget(group);
    }
    strip->addStretch(1);
    auto button = [this, strip](const QString& caption) {
        auto* b = new QPushButton(caption, controlStrip);
        b->setFixedSize(100, 39);
        strip->addWidget(b);
        return b;
    };
    firstButton = button("First");
    previousButton = button("Previous");
    nextButton = button("Next");
    lastButton = button("Last");
    page->addWidget(controlStrip);

    // One panel, for the news that the scene has no clip to make a table of.
    statusBar = new StatusPanels({{200}}, this);
    statusBar->hide();

    connect(pageBar, &QSlider::valueChanged, this, &TablesPage::ShowPageAtBar);
    connect(firstButton, &QPushButton::clicked, this, &TablesPage::ShowFirstPage);
    connect(previousButton, &QPushButton::clicked, this, &TablesPage::ShowPreviousPage);
    connect(nextButton, &QPushButton::clicked, this, &TablesPage::ShowNextPage);
    connect(lastButton, &QPushButton::clicked, this, &TablesPage::ShowLastPage);
    // Only the user's choice: a selection made by the program runs nothing.
    connect(scaleBox, &QComboBox::activated, this, &TablesPage::ApplyScale);
}

QStringList TablesPage::MakeCommandArguments() const {
    return TesselloArguments(columnsBox->currentText(), rowsBox->currentText(),
                             pagesBox->currentText(), state_.SceneVideoFile, state_.TableImageBase);
}

QString TablesPage::PageFile(int page) const { return TablePageFile(state_.TableImageBase, page); }

void TablesPage::ClearScene() {
    tableImage->setPicture(QImage());
    tableImage->update();
    statusBar->setPanelText(0, QString());
}

void TablesPage::MakeTables() {
    if (state_.SceneWithoutClip) {
        statusBar->setPanelText(0, NoClipText());
        return;
    }
    const int pages = pagesBox->currentIndex() + 1;
    if (pages >= pageBar->minimum()) pageBar->setMaximum(pages);
    pageBar->setValue(1);
    // The previous maker could still write a page 1 of the old table after it is deleted.
    maker_.Stop();
    QFile::remove(PageFile(1));
    maker_.Start(state_.ExeDir + "/tessello", MakeCommandArguments());
    QThread::msleep(kLookIntervalMs);
    scaleBox->setCurrentIndex(0);
    ShowTablePage();
}

void TablesPage::ShowTablePage() {
    const QString file = PageFile(pageBar->value());
    for (int look = 0; look < kLooksForAPage; ++look) {
        if (!QFileInfo::exists(file)) {
            QThread::msleep(kLookIntervalMs);
            continue;
        }
        try {
            tableImage->setPicture(LoadJpegPicture(file));
        } catch (const JpegLoadError&) {
            continue;  // not loadable yet: look again at once
        }
        tableImage->repaint();
        ApplyScale();
        state_.SceneTablesMade = true;
        return;
    }
}

void TablesPage::ShowPageAtBar() { ShowTablePage(); }

void TablesPage::ShowFirstPage() { pageBar->setValue(pageBar->minimum()); }

void TablesPage::ShowPreviousPage() {
    if (pageBar->minimum() < pageBar->value()) pageBar->setValue(pageBar->value() - 1);
}

void TablesPage::ShowNextPage() {
    if (pageBar->value() < pageBar->maximum()) pageBar->setValue(pageBar->value() + 1);
}

void TablesPage::ShowLastPage() { pageBar->setValue(pageBar->maximum()); }

void TablesPage::ApplyScale() {
    QScrollBar* horizontal = scrollArea->horizontalScrollBar();
    QScrollBar* vertical = scrollArea->verticalScrollBar();
    if (scaleBox->currentIndex() == 0) {
        tableImage->resize(10, 10);
        horizontal->setValue(0);
        vertical->setValue(0);
        scrollArea->setWidgetResizable(true);  // the picture is drawn fitted, without scroll bars
        return;
    }
    scrollArea->setWidgetResizable(false);
    if (const auto size = ScaledTableSize(scaleBox->currentIndex(), tableImage->picture().size()))
        tableImage->resize(*size);
    horizontal->setValue(0);
    vertical->setValue(0);
    tableImage->move(0, 0);
}

}  // namespace orvanta
