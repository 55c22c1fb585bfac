#include "platform/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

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

std::optional<Dialogs::ReportChoice> QtDialogs::SaveReportName(const QString& current,
                                                               bool webCopies,
                                                               const FileDialogHints& hints) {
    // Qt's own dialog: the desktop's native one takes no extra controls.
    QFileDialog dialog(owner_, QString(), current.isEmpty() ? hints.startFolder : current,
                       hints.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* box = new QCheckBox(
        QStringLiteral("Also make web-playable copies (WebM) and poster pictures"), &dialog);
    box->setObjectName(QStringLiteral("webCopiesBox"));
    box->setChecked(webCopies);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ReportChoice{dialog.selectedFiles().first(), box->isChecked()};
}

namespace {
class QtProgress : public Progress {
  public:
    QtProgress(QWidget* owner, const QString& label, int total)
        : dialog_(label, QStringLiteral("Cancel"), 0, total, owner) {
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(300);
        dialog_.setValue(0);
    }
    bool Step(int done) override {
        dialog_.setValue(done);
        dialog_.setLabelText(label_prefix_ + QString::number(done) + QStringLiteral(" of ") +
                             QString::number(dialog_.maximum()));
        QApplication::processEvents();
        return !dialog_.wasCanceled();
    }

  private:
    QProgressDialog dialog_;
    QString label_prefix_ = QStringLiteral("Clips written: ");
};
}  // namespace

std::unique_ptr<Progress> QtDialogs::StartProgress(const QString& label, int total) {
    return std::make_unique<QtProgress>(owner_, label, total);
}

void QtDocumentOpener::Open(const QString& target) {
    const QUrl url =
        target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    // A missing document or handler is the desktop's to report; its refusal is kept in the log.
    if (!QDesktopServices::openUrl(url)) qCWarning(lcPlatform) << "the desktop did not open" << url;
}

}  // namespace orvanta
