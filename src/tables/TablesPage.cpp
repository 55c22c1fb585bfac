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
#include <QVBoxLayout>

#include "platform/Logging.h"
#include "state/AppState.h"
#include "tables/TableImage.h"
#include "tables/TablePageLoader.h"
#include "tables/TableScale.h"
#include "tables/TesselloCommand.h"
#include "ui/StatusPanels.h"

namespace orvanta {
namespace {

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

TablesPage::TablesPage(const AppState& names, QWidget* parent)
    : QWidget(parent), names_(names), loader_(std::make_unique<TablePageLoaderThread>()) {
    BuildControls();
    connect(loader_->loader(), &TablePageLoader::previewed, this, &TablesPage::TakePreview);
    connect(loader_->loader(), &TablePageLoader::loaded, this, &TablesPage::TakeLoadedPage);
    connect(&maker_, &TableMakerProcess::pageWritten, this, &TablesPage::TakeMadePage);
    connect(&maker_, &TableMakerProcess::failed, this, &TablesPage::TakeFailure);
}

// The loader's thread ends first, so no page reaches a page object that is gone.
TablesPage::~TablesPage() { loader_.reset(); }

void TablesPage::BuildControls() {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(BuildPictureArea(), 1);
    page->addWidget(BuildPageBar());
    page->addWidget(BuildControlStrip());
    // One panel: the maker's progress ("Page 2 of 3 made"), its own words when it fails, or the
    // news that the scene has no clip to make a table of.
    statusBar = new StatusPanels({{400}}, this);
    statusBar->hide();
    ConnectControls();
}

QLayout* TablesPage::BuildPictureArea() {
    auto* scrollMargins = new QVBoxLayout;
    scrollMargins->setContentsMargins(3, 3, 3, 3);
    scrollArea = new QScrollArea(this);
    tableImage = new TableImage;
    scrollArea->setWidget(tableImage);
    scrollArea->setWidgetResizable(true);  // fills the scroll box at start
    scrollMargins->addWidget(scrollArea);
    return scrollMargins;
}

QWidget* TablesPage::BuildPageBar() {
    pageBar = new QSlider(Qt::Horizontal, this);
    pageBar->setFixedHeight(40);
    pageBar->setRange(1, 1);
    pageBar->setValue(1);
    pageBar->setTickPosition(QSlider::TicksBelow);
    pageBar->setPageStep(1);
    return pageBar;
}

// Scale, Columns, Rows and Pages on the left, the four paging buttons on the right.
QWidget* TablesPage::BuildControlStrip() {
    controlStrip = new QWidget(this);
    controlStrip->setFixedHeight(45);
    auto* strip = new QHBoxLayout(controlStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    scaleGroup = GroupOf(tr("Scale"), 70, scaleBox,
                         {tr("Fit"), "25%", "33%", "50%", "100%", "150%", "200%"}, 0, controlStrip);
    columnsGroup = GroupOf(tr("Columns"), 60, columnsBox, Numbers(1, 4), 2, controlStrip);
    rowsGroup = GroupOf(tr("Rows"), 60, rowsBox, Numbers(1, 10), 2, controlStrip);
    pagesGroup = GroupOf(tr("Pages"), 60, pagesBox, Numbers(1, 10), 0, controlStrip);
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
    firstButton = button(tr("First"));
    previousButton = button(tr("Previous"));
    nextButton = button(tr("Next"));
    lastButton = button(tr("Last"));
    return controlStrip;
}

void TablesPage::ConnectControls() {
    connect(pageBar, &QSlider::valueChanged, this, &TablesPage::ShowPageAtBar);
    connect(firstButton, &QPushButton::clicked, this, &TablesPage::ShowFirstPage);
    connect(previousButton, &QPushButton::clicked, this, &TablesPage::ShowPreviousPage);
    connect(nextButton, &QPushButton::clicked, this, &TablesPage::ShowNextPage);
    connect(lastButton, &QPushButton::clicked, this, &TablesPage::ShowLastPage);
    // Only the user's choice: a selection made by the program runs nothing.
    connect(scaleBox, &QComboBox::activated, this, &TablesPage::ApplyScale);
    for (QComboBox* box : {columnsBox, rowsBox, pagesBox})
        connect(box, &QComboBox::activated, this, &TablesPage::RemakeForChoice);
}

QStringList TablesPage::MakeCommandArguments() const {
    return TesselloArguments(columnsBox->currentText(), rowsBox->currentText(),
                             pagesBox->currentText(), scene_ ? scene_->clipFile : QString(),
                             names_.TableImageBase);
}

QString TablesPage::PageFile(int page) const { return TablePageFile(names_.TableImageBase, page); }

void TablesPage::ShowScene(const ActiveScene* scene) {
    Unload();
    scene_.reset();
    if (scene) scene_ = *scene;
    ++loadTicket_;  // a page of the previous scene still being decoded is not shown
    tableImage->setPicture(QImage());
    tableImage->update();
    statusBar->setPanelText(0, QString());
}

void TablesPage::Load() {
    if (!scene_) return;
    if (!scene_->hasClip) {
        statusBar->setPanelText(0, NoClipText());
        return;
    }
    // Shown again while its table is on the way: the maker at work goes on.
    if (maker_.Busy() && makingArguments_ == MakeCommandArguments()) return;
    makingArguments_ = MakeCommandArguments();
    const int pages = pagesBox->currentIndex() + 1;
    if (pages >= pageBar->minimum()) pageBar->setMaximum(pages);
    pageBar->setValue(1);
    // An earlier table's page 1 is never shown for this one.
    QFile::remove(PageFile(1));
    maker_.Start(names_.ExeDir + "/tessello", MakeCommandArguments());
    statusBar->setPanelText(
        0, pages == 1 ? tr("Making 1 page...") : tr("Making %1 pages...").arg(pages));
    scaleBox->setCurrentIndex(0);
    ShowTablePage();
}

void TablesPage::Unload() {
    tablesMade_ = false;
    if (!maker_.Busy()) return;
    maker_.Stop();
    statusBar->setPanelText(0, QString());
}

void TablesPage::RemakeForChoice() {
    // Only a table of the shown scene, made or on its way, is made anew.
    if (!scene_ || !(tablesMade_ || maker_.Busy())) return;
    tablesMade_ = false;
    Load();
}

void TablesPage::TakeMadePage(int page) {
    statusBar->setPanelText(0,
                            tr("Page %1 of %2 made").arg(page).arg(pagesBox->currentIndex() + 1));
    if (page == pageBar->value()) LoadPage(page);
    emit pageMade(page);
}

void TablesPage::TakeFailure(const QString& why) {
    qCWarning(lcTables) << "making the table of" << (scene_ ? scene_->clipFile : QString())
                        << "failed:" << why;
    statusBar->setPanelText(0, why);
}

void TablesPage::ShowTablePage() {
    const int page = pageBar->value();
    // A page not there yet is shown when the maker announces it; one still being decoded for
    // another page is not shown.
    if (!QFileInfo::exists(PageFile(page))) {
        ++loadTicket_;
        return;
    }
    LoadPage(page);
}

void TablesPage::LoadPage(int page) {
    // Decoded on the loader's thread: a large page would hold the window. Fitted into the view,
    // a reduced decode of it is shown first.
    const QSize box = scaleBox->currentIndex() == 0 ? scrollArea->viewport()->size() : QSize();
    QMetaObject::invokeMethod(loader_->loader(),
                              [loader = loader_->loader(), file = PageFile(page),
                               ticket = ++loadTicket_, box] { loader->Load(file, ticket, box); });
}

void TablesPage::TakePreview(int ticket, const QImage& picture, QSize pageSize) {
    if (ticket == loadTicket_) ShowPicture(picture, pageSize);
}

void TablesPage::TakeLoadedPage(int ticket, const QImage& picture, const QString& error) {
    if (ticket != loadTicket_) return;
    if (picture.isNull()) {
        qCWarning(lcTables) << "a page cannot be shown:" << error;
        return;
    }
    // The same ticket: the reduced picture shown is this page's.
    if (tableImage->showsReducedPicture() && tableImage->pageSize() == picture.size())
        tableImage->setWholePicture(picture);
    else
        ShowPicture(picture);
}

void TablesPage::ShowPicture(const QImage& picture, QSize pageSize) {
    tableImage->setPicture(picture, pageSize);
    tableImage->update();
    ApplyScale();
    tablesMade_ = true;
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
    if (const auto size = ScaledTableSize(scaleBox->currentIndex(), tableImage->pageSize()))
        tableImage->resize(*size);
    horizontal->setValue(0);
    vertical->setValue(0);
    tableImage->move(0, 0);
}

}  // namespace orvanta
