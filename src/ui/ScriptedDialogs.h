#pragma once
// The stand-in for the person in tests: answers come from queues set up by the test, and every
// question asked is recorded. An unexpected question fails loudly instead of blocking.
#include <QStringList>
#include <deque>
#include <stdexcept>

#include "ui/Dialogs.h"

namespace orvanta {

class ScriptedDialogs : public Dialogs {
  public:
    QStringList messages;                  // texts of ShowMessage, in order
    QStringList questions;                 // texts of AskYesNo, in order
    QList<DefaultAnswer> questionPresets;  // the preset answer of each AskYesNo
    QStringList openProposals;             // `current` of each OpenFileName
    QStringList openTitles;                // `title` of each OpenFileName
    QStringList saveProposals;             // `current` of each SaveFileName
    QList<FileDialogHints> openHints;      // the hints of each OpenFileName
    QList<FileDialogHints> saveHints;
    std::deque<bool> yesNoAnswers;
    QStringList unsavedQuestions;  // texts of AskSaveDiscardCancel, in order
    std::deque<SaveAnswer> unsavedAnswers;
    std::deque<std::optional<QString>> openAnswers;  // nullopt = Cancel
    std::deque<std::optional<QString>> saveAnswers;
    QStringList openManyProposals;                     // `current` of each OpenFileNames
    std::deque<QStringList> openManyAnswers;           // empty = Cancel
    QStringList folderProposals;                       // `current` of each ExistingFolder
    std::deque<std::optional<QString>> folderAnswers;  // nullopt = Cancel
    QStringList typedSaveTitles;  // `title` of each SaveFileNameOfType (its proposal and hints
                                  // go to saveProposals and saveHints)
    std::deque<std::optional<TypedFileName>> typedSaveAnswers;  // nullopt = Cancel
    QList<bool> webCopiesProposals;     // the check box as each SaveReportName proposed it
    std::deque<bool> webCopiesAnswers;  // the box as the person leaves it; the proposal when empty
    // Step(done) returns false once done >= this (when >= 0). The steps may come from a worker
    // thread: read progressSteps once the work has ended (its end is signalled after them).
    int cancelProgressAfter = -1;
    QList<int> progressSteps;
    QStringList progressLabels;      // the label of each StartProgress, in order
    QList<QWidget*> progressOwners;  // its owner

    void ShowMessage(const QString& text) override { messages << text; }
    bool AskYesNo(const QString& text, const QString& /*caption*/,
                  DefaultAnswer preset = DefaultAnswer::No) override {
        questions << text;
        questionPresets << preset;
        return Take(yesNoAnswers, "AskYesNo");
    }
    SaveAnswer AskSaveDiscardCancel(const QString& text) override {
        unsavedQuestions << text;
        return Take(unsavedAnswers, "AskSaveDiscardCancel");
    }
    std::optional<QString> OpenFileName(const QString& current, const QString& title,
                                        const FileDialogHints& hints = {}) override {
        openProposals << current;
        openTitles << title;
        openHints << hints;
        return Take(openAnswers, "OpenFileName");
    }
    QStringList OpenFileNames(const QString& current, const QString& /*title*/,
                              const FileDialogHints& /*hints*/ = {}) override {
        openManyProposals << current;
        return Take(openManyAnswers, "OpenFileNames");
    }
    std::optional<QString> ExistingFolder(const QString& current,
                                          const QString& /*title*/) override {
        folderProposals << current;
        return Take(folderAnswers, "ExistingFolder");
    }
    std::optional<QString> SaveFileName(const QString& current,
                                        const FileDialogHints& hints = {}) override {
        saveProposals << current;
        saveHints << hints;
        return Take(saveAnswers, "SaveFileName");
    }
    std::optional<TypedFileName> SaveFileNameOfType(const QString& current, const QString& title,
                                                    const FileDialogHints& hints) override {
        typedSaveTitles << title;
        saveProposals << current;
        saveHints << hints;
        return Take(typedSaveAnswers, "SaveFileNameOfType");
    }
    std::optional<ReportChoice> SaveReportName(const QString& current, bool webCopies,
                                               const FileDialogHints& hints = {}) override {
        webCopiesProposals << webCopies;
        const std::optional<QString> name = SaveFileName(current, hints);
        if (!name) return std::nullopt;
        if (!webCopiesAnswers.empty()) webCopies = Take(webCopiesAnswers, "SaveReportName");
        return ReportChoice{*name, webCopies};
    }
    std::unique_ptr<Progress> StartProgress(const QString& label, int, QWidget* owner) override {
        progressLabels << label;
        progressOwners << owner;
        return std::make_unique<ScriptedProgress>(*this);
    }

  private:
    class ScriptedProgress : public Progress {
      public:
        explicit ScriptedProgress(ScriptedDialogs& d) : d_(d) {}
        bool Step(int done, int /*total*/) override {
            d_.progressSteps << done;
            return d_.cancelProgressAfter < 0 || done < d_.cancelProgressAfter;
        }

      private:
        ScriptedDialogs& d_;
    };

    template <typename T>
    static T Take(std::deque<T>& queue, const char* what) {
        if (queue.empty()) throw std::logic_error(std::string("unexpected dialog: ") + what);
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Records what would have been opened with the desktop's default handler.
class RecordingOpener : public DocumentOpener {
  public:
    QStringList opened;
    void Open(const QString& target) override { opened << target; }
};

}  // namespace orvanta
