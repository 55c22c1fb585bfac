#pragma once
// The real dialogs and the desktop's opener, on Qt Widgets.
#include "ui/Dialogs.h"

class QWidget;

namespace orvanta {

class QtDialogs : public Dialogs {
  public:
    // `owner` is the window the dialogs are centred on (may be null).
    explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    void ShowMessage(const QString& text) override;
    bool AskYesNo(const QString& text, const QString& caption,
                  DefaultAnswer preset = DefaultAnswer::No) override;
    SaveAnswer AskSaveDiscardCancel(const QString& text) override;
    std::optional<QString> OpenFileName(const QString& current, const QString& title,
                                        const FileDialogHints& hints = {}) override;
    QStringList OpenFileNames(const QString& current, const QString& title,
                              const FileDialogHints& hints = {}) override;
    std::optional<QString> ExistingFolder(const QString& current, const QString& title) override;
    std::optional<QString> SaveFileName(const QString& current,
                                        const FileDialogHints& hints = {}) override;
    std::optional<TypedFileName> SaveFileNameOfType(const QString& current, const QString& title,
                                                    const FileDialogHints& hints) override;
    std::optional<ReportChoice> SaveReportName(const QString& current, bool webCopies,
                                               const FileDialogHints& hints = {}) override;
    // `owner` null: the dialogs' own owner.
    std::unique_ptr<Progress> StartProgress(const QString& label, int total,
                                            QWidget* owner) override;

  private:
    QWidget* owner_;
};

class QtDocumentOpener : public DocumentOpener {
  public:
    void Open(const QString& target) override;
};

}  // namespace orvanta
