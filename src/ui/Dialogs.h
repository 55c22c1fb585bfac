#pragma once
// Everything that asks or tells the user goes through Dialogs, so that every flow of the windows
// runs in tests with a scripted stand-in for the person (ScriptedDialogs) and for real with
// QtDialogs. No handler calls QMessageBox or QFileDialog directly.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

// A running progress indication with a Cancel button. It is made and destroyed on the GUI thread;
// the work it follows may report from a worker thread, so Step never waits for the GUI: the
// display catches up there through a queued call, and the user's Cancel is kept as a flag that the
// next Step returns. Whoever owns it keeps it alive until the work has taken its last step.
class Progress {
  public:
    virtual ~Progress() = default;
    // Reports `done` of `total` (0: not known yet). Safe from any thread; returns false once the
    // user has asked to cancel.
    virtual bool Step(int done, int total) = 0;
};

// What a file dialog shows besides the proposed name: the filters ("Name (*.a *.b);;All (*)")
// and the folder it starts in when nothing is proposed.
struct FileDialogHints {
    QString filter;
    QString startFolder;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A plain modal message box with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // A Yes/No question; true only for Yes. `preset` is the answer that Enter gives.
    enum class DefaultAnswer { No, Yes };
    virtual bool AskYesNo(const QString& text, const QString& caption,
                          DefaultAnswer preset = DefaultAnswer::No) = 0;
    // A question about unsaved changes with Save, Discard and Cancel buttons.
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual SaveAnswer AskSaveDiscardCancel(const QString& text) = 0;
    // An open-file dialog proposing `current`, with `title` as its caption (empty: the usual
    // one); nullopt when the user cancels.
    virtual std::optional<QString> OpenFileName(const QString& current, const QString& title,
                                                const FileDialogHints& hints = {}) = 0;
    // An open-file dialog that takes several files at once, starting at `current`; the files in
    // the order chosen, none when the user cancels.
    virtual QStringList OpenFileNames(const QString& current, const QString& title,
                                      const FileDialogHints& hints = {}) = 0;
    // A folder chooser starting at `current`; nullopt when the user cancels.
    virtual std::optional<QString> ExistingFolder(const QString& current, const QString& title) = 0;
    // A save-file dialog proposing `current`; nullopt when the user cancels.
    virtual std::optional<QString> SaveFileName(const QString& current,
                                                const FileDialogHints& hints = {}) = 0;
    // A save-file dialog that offers several file types (hints.filter), with `title` as its
    // caption: the name and the type chosen (one of the filter's entries, as written there);
    // nullopt when the user cancels.
    struct TypedFileName {
        QString fileName;
        QString filter;
    };
    virtual std::optional<TypedFileName> SaveFileNameOfType(const QString& current,
                                                            const QString& title,
                                                            const FileDialogHints& hints) = 0;
    // The report's save dialog: a file name and the "web-playable copies" check box, proposed
    // ticked or not; nullopt when the user cancels. Without a box of its own it asks as
    // SaveFileName does and keeps the proposal.
    struct ReportChoice {
        QString fileName;
        bool webCopies = false;
    };
    virtual std::optional<ReportChoice> SaveReportName(const QString& current, bool webCopies,
                                                       const FileDialogHints& hints = {}) {
        const std::optional<QString> name = SaveFileName(current, hints);
        if (!name) return std::nullopt;
        return ReportChoice{*name, webCopies};
    }
    // A progress dialog over `total` steps with the given label, standing over `owner` without
    // blocking it or any other window.
    virtual std::unique_ptr<Progress> StartProgress(const QString& label, int total,
                                                    QWidget* owner) = 0;
};

// Opens a document or an address with the desktop's default handler.
class DocumentOpener {
  public:
    virtual ~DocumentOpener() = default;
    // `target` is a local file path or an absolute URL ("https://...").
    virtual void Open(const QString& target) = 0;
};

}  // namespace orvanta
