#include "ui/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QUrl>
#include <atomic>

#include "platform/Logging.h"

namespace orvanta {

void QtDialogs::ShowMessage(const QString& text) {
    // Every message the program shows reports a failure.
    QMessageBox::warning(owner_, QApplication::applicationName(), text);
}

bool QtDialogs::AskYesNo(const QString& text, const QString& caption, DefaultAnswer preset) {
    // The confirmation has no owner window, so it stands on its own above every window.
    return QMessageBox::question(
               nullptr, caption, text, QMessageBox::Yes | QMessageBox::No,
               preset == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No) ==
           QMessageBox::Yes;
}

Dialogs::SaveAnswer QtDialogs::AskSaveDiscardCancel(const QString& text) {
    // Like the confirmation, above every window: the edits may be in a window behind the others.
    switch (QMessageBox::question(nullptr, QApplication::applicationName(), text,
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Save)) {
        case QMessageBox::Save:
            return SaveAnswer::Save;
        case QMessageBox::Discard:
            return SaveAnswer::Discard;
        default:
            return SaveAnswer::Cancel;  // Cancel, Esc and the close box keep everything
    }
}

std::optional<QString> QtDialogs::OpenFileName(const QString& current, const QString& title,
                                               const FileDialogHints& hints) {
    const QString name = QFileDialog::getOpenFileName(
        owner_, title, current.isEmpty() ? hints.startFolder : current, hints.filter);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QStringList QtDialogs::OpenFileNames(const QString& current, const QString& title,
                                     const FileDialogHints& hints) {
    return QFileDialog::getOpenFileNames(
        owner_, title, current.isEmpty() ? hints.startFolder : current, hints.filter);
}

std::optional<QString> QtDialogs::ExistingFolder(const QString& current, const QString& title) {
    const QString folder = QFileDialog::getExistingDirectory(owner_, title, current);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

std::optional<QString> QtDialogs::SaveFileName(const QString& current,
                                               const FileDialogHints& hints) {
    // The report's own rule decides the extension; the dialog asks about overwriting itself.
    const QString name = QFileDialog::getSaveFileName(
        owner_, QString(), current.isEmpty() ? hints.startFolder : current, hints.filter);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<Dialogs::TypedFileName> QtDialogs::SaveFileNameOfType(const QString& current,
                                                                    const QString& title,
                                                                    const FileDialogHints& hints) {
    QString filter;
    const QString name = QFileDialog::getSaveFileName(
        owner_, title, current.isEmpty() ? hints.startFolder : current, hints.filter, &filter);
    if (name.isEmpty()) return std::nullopt;
    return TypedFileName{name, filter};
}

std::optional<Dialogs::ReportChoice> QtDialogs::SaveReportName(const QString& current,
                                                               bool webCopies,
                                                               const FileDialogHints& hints) {
    // Qt's own dialog: the desktop's native one takes no extra controls.
    QFileDialog dialog(owner_, QString(), current.isEmpty() ? hints.startFolder : current,
                       hints.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* box = new QCheckBox(
        QCoreApplication::translate("orvanta::QtDialogs",
                                    "Also make web-playable copies (WebM) and poster pictures"),
        &dialog);
    box->setObjectName(QStringLiteral("webCopiesBox"));
    box->setChecked(webCopies);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ReportChoice{dialog.selectedFiles().first(), box->isChecked()};
}

namespace {

// Step comes from the worker; the dialog is updated on the GUI thread, at most one update waiting
// at a time, so a fast worker cannot flood the event queue.
class QtProgress : public QObject, public Progress {
  public:
    QtProgress(QWidget* owner, const QString& label, int total)
        : label_(label),
          dialog_(new QProgressDialog(label,
                                      QCoreApplication::translate("orvanta::QtDialogs", "Cancel"),
                                      0, total, owner)) {
        // Not modal: QProgressDialog pumps events in setValue when it is, and nothing here needs
        // the other windows blocked (the owner refuses what must wait for the work itself).
        dialog_->setWindowModality(Qt::NonModal);
        dialog_->setMinimumDuration(300);
        dialog_->setValue(0);
        QObject::connect(dialog_, &QProgressDialog::canceled, this, [this] { canceled_ = true; });
    }
    ~QtProgress() override { delete dialog_.data(); }  // unless its owner took it along

    bool Step(int done, int total) override {
        latest_ = Pack(done, total);
        if (!updatePosted_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { Show(); }, Qt::QueuedConnection);
        return !canceled_;
    }

  private:
    static quint64 Pack(int done, int total) {
        return quint64(quint32(done)) << 32 | quint32(total);
    }

    void Show() {
        // Cleared before reading, so that a step taken meanwhile posts an update of its own.
        updatePosted_ = false;
        const quint64 latest = latest_;
        const int done = int(quint32(latest >> 32));
        const int total = int(quint32(latest));
        if (!dialog_ || canceled_) return;
        if (total != dialog_->maximum()) dialog_->setMaximum(total);
        dialog_->setValue(done);
        // The step's own caption stays: one progress serves the clips and the web copies alike.
        dialog_->setLabelText(QCoreApplication::translate("orvanta::QtDialogs", "%1\n%2 of %3")
                                  .arg(label_)
                                  .arg(done)
                                  .arg(dialog_->maximum()));
    }

    QString label_;
    QPointer<QProgressDialog> dialog_;
    std::atomic<quint64> latest_ = 0;
    std::atomic<bool> updatePosted_ = false;
    std::atomic<bool> canceled_ = false;
};

}  // namespace

std::unique_ptr<Progress> QtDialogs::StartProgress(const QString& label, int total,
                                                   QWidget* owner) {
    return std::make_unique<QtProgress>(owner ? owner : owner_, label, total);
}

void QtDocumentOpener::Open(const QString& target) {
    const QUrl url =
        target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    // A missing document or handler is the desktop's to report; its refusal is kept in the log.
    if (!QDesktopServices::openUrl(url)) qCWarning(lcPlatform) << "the desktop did not open" << url;
}

}  // namespace orvanta
