#pragma once
// The application object: an exception that an event handler does not catch is shown to the user
// in a message box, and the program goes on.
#include <QApplication>

namespace orvanta {

class Dialogs;

class OrvantaApplication : public QApplication {
  public:
    OrvantaApplication(int& argc, char** argv);
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    Dialogs* dialogs_ = nullptr;
};

}  // namespace orvanta
