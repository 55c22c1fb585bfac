#include "help/AboutDialog.h"

#include <QCursor>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "help/BevelPanel.h"
#include "help/GazePictures.h"
#include "help/GazeRule.h"
#include "help/HelpSettings.h"
#include "help/LinkLabel.h"

namespace orvanta {
namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 216;
constexpr int kTimerInterval = 100;
// The link label wraps within the panel, 5 pixels from either side.
constexpr int kCommentsWidth = 304 - 2 * 5;

QLabel* PlacedLabel(QWidget* parent, const char* name, const QString& text, int x, int y,
                    bool bold) {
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
    setWindowTitle(tr("About program"));
    setFixedSize(kClientWidth, kClientHeight);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    setFont(font);

    bevelPanel = new BevelPanel(this);
    bevelPanel->setObjectName(QStringLiteral("bevelPanel"));
    bevelPanel->setGeometry(8, 8, 304, 169);

    for (int i = 0; i < kGazePictureCount; ++i) {
        auto* image = new QLabel(bevelPanel);
        image->setObjectName(QStringLiteral("gazeImage%1").arg(i + 1));
        image->setGeometry(kGazeLeft, kGazeTop, kGazeSize, kGazeSize);
        image->setPixmap(QPixmap::fromImage(PaintGazePicture(i + 1)));
        image->hide();
        gazeImages[static_cast<size_t>(i)] = image;
    }

    productName = PlacedLabel(bevelPanel, "productName", QStringLiteral("Orvanta"), 111, 21, true);
    version = PlacedLabel(bevelPanel, "version", tr("Version %1").arg(QStringLiteral("1.0")), 111,
                          40, true);
    notice = PlacedLabel(bevelPanel, "notice", tr("Copyright \u00a9 2026 the Orvanta developers"),
                         5, 122, false);

    commentsLink = new LinkLabel(bevelPanel);
    commentsLink->setObjectName(QStringLiteral("commentsLink"));
    commentsLink->setWordWrap(true);
    // Without an address there is nothing to follow: no link at all rather than a dead one.
    const QString linkAddress = AboutLinkAddress();
    const QString linkText = AboutLinkText();
    commentsLink->setText(linkText.isEmpty() ? linkAddress : linkText);
    commentsLink->setHidden(linkAddress.isEmpty());
    commentsLink->move(5, 141);
    commentsLink->setFixedWidth(kCommentsWidth);
    // An empty link has no height for a width (-1), and Qt refuses a negative size.
    if (const int height = commentsLink->heightForWidth(kCommentsWidth); height > 0)
        commentsLink->setFixedHeight(height);
    connect(commentsLink, &LinkLabel::clicked, this, &AboutDialog::OpenCommentsLink);

    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(109, 183, 75, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    gazeTimer = new QTimer(this);
    gazeTimer->setObjectName(QStringLiteral("gazeTimer"));
    gazeTimer->setInterval(kTimerInterval);
    connect(gazeTimer, &QTimer::timeout, this, &AboutDialog::FollowPointer);
    gazeTimer->start();
}

int AboutDialog::VisiblePicture() const {
    for (int i = 0; i < kGazePictureCount; ++i)
        if (!gazeImages[static_cast<size_t>(i)]->isHidden()) return i + 1;
    return 0;
}

void AboutDialog::OpenCommentsLink() { opener_.Open(AboutLinkAddress()); }

void AboutDialog::FollowPointer() {
    const int shown = GazePicture(QCursor::pos(), frameGeometry().topLeft());
    for (int i = 0; i < kGazePictureCount; ++i)
        gazeImages[static_cast<size_t>(i)]->setVisible(i + 1 == shown);
}

}  // namespace orvanta
