#pragma once
// The about box: product name and version, a notice, a link label, and a face whose gaze
// follows the mouse pointer. Created once at start-up; its timer runs for its whole life, also
// while it is hidden, so the right picture is already showing when the box opens.
#include <QDialog>
#include <array>

#include "ui/Dialogs.h"

class QLabel;
class QPushButton;
class QTimer;

namespace orvanta {

class BevelPanel;
class LinkLabel;

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(DocumentOpener& opener, QWidget* parent = nullptr);

    // The number (1..9) of the picture that is set visible, 0 before the first tick. "Visible"
    // means not hidden inside the box, whether or not the box itself is shown.
    int VisiblePicture() const;

    BevelPanel* bevelPanel = nullptr;
    QLabel* productName = nullptr;
    QLabel* version = nullptr;
    QLabel* notice = nullptr;
    LinkLabel* commentsLink = nullptr;
    // The nine faces, looking up-left, up, up-right, left, ahead, right, down-left, down,
    // down-right.
    std::array<QLabel*, 9> gazeImages{};
    QPushButton* okButton = nullptr;
    QTimer* gazeTimer = nullptr;

  public slots:
    // The link label: opens the setting AboutLinkAddress. Hidden when there is no address.
    void OpenCommentsLink();
    // Every 100 ms: shows the picture that looks toward the pointer, hides the other eight.
    void FollowPointer();

  private:
    DocumentOpener& opener_;
};

}  // namespace orvanta
