#include "help/AboutDialog.h"

#include "help/BevelPanel.h"
#include "help/GazePictures.h"
#include "help/GazeRule.h"
#include "help/HelpSettings.h"
#include "help/LinkLabel.h"

#include <QCursor>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace orvanta {
namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 216;
constexpr int kTimerInterval = 100;
// The link label wraps within the panel, 5 pixels from either side.
constexpr int kCommentsWidth = 304 - 2 * 5;

QLabel* PlacedLabel(QWidget* parent, const char* name, const QString& text, int x, int y, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

AboutDialog::AboutDialog(DocumentOpener& opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      opener_(opener) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About program"));
    setFixedSize(kClientWidth, kClientHeight);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    setFont(font);

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 304, 169);

    const std::array<QLabel**, kGazePictureCount> images = {&Image1, &Image2, &Image3, &Image4, &Image5,
                                                            &Image6, &Image7, &Image8, &Image9};
    for (int i = 0; i < kGazePictureCount; ++i) {
        auto* image = new QLabel(Panel1);
        image->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        image->setGeometry(kGazeLeft, kGazeTop, kGazeSize, kGazeSize);
        image->setPixmap(QPixmap::fromImage(PaintGazePicture(i + 1)));
        image->hide();
        *images[i] = image;
    }

    ProductName = PlacedLabel(Panel1, "ProductName", QStringLiteral("Orvanta"), 111, 21, true);
    Version = PlacedLabel(Panel1, "Version", QStringLiteral("Version 1.0"), 111, 40, true);
    Notice = PlacedLabel(Panel1, "Notice", QStringLiteral("Copyright \u00a9 2026 the Orvanta developers"), 5, 122,
                         false);

    Comments = new LinkLabel(Panel1);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setText(AboutLinkText());
    Comments->move(5, 141);
    Comments->setFixedWidth(kCommentsWidth);
    Comments->setFixedHeight(Comments->heightForWidth(kCommentsWidth));
    connect(Comments, &LinkLabel::clicked, this, &AboutDialog::OpenCommentsLink);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(109, 183, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerInterval);
    connect(Timer1, &QTimer::timeout, this, &AboutDialog::FollowPointer);
    Timer1->start();
}

std::array<QLabel*, 9> AboutDialog::Images() const {
    return {Image1, Image2, Image3, Image4, Image5, Image6, Image7, Image8, Image9};
}

int AboutDialog::VisiblePicture() const {
    const auto images = Images();
    for (int i = 0; i < kGazePictureCount; ++i)
        if (!images[i]->isHidden()) return i + 1;
    return 0;
}

void AboutDialog::OpenCommentsLink() { opener_.Open(AboutLinkAddress()); }

void AboutDialog::FollowPointer() {
    const int shown = GazePicture(QCursor::pos(), frameGeometry().topLeft());
    const auto images = Images();
    for (int i = 0; i < kGazePictureCount; ++i) images[i]->setVisible(i + 1 == shown);
}

}  // namespace orvanta
