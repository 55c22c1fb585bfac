#pragma once
// The about box: product name and version, a notice, a link label, and a face whose gaze
// follows the mouse pointer. Created once at start-up; its timer runs for its whole life, also
// while it is hidden, so the right picture is already showing when the box opens.
#include "platform/Dialogs.h"

#include <QDialog>

#include <array>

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
    // Image1 .. Image9 in order.
    std::array<QLabel*, 9> Images() const;

    BevelPanel* Panel1 = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Notice = nullptr;
    LinkLabel* Comments = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Image8 = nullptr;
    QLabel* Image9 = nullptr;
    QPushButton* OKButton = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    // The link label: opens the setting AboutLinkAddress.
    void OpenCommentsLink();
    // Every 100 ms: shows the picture that looks toward the pointer, hides the other eight.
    void FollowPointer();

private:
    DocumentOpener& opener_;
};

}  // namespace orvanta
