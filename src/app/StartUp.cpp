#include "app/StartUp.h"

#include <cstdio>
#include <exception>

#include "ui/Dialogs.h"

namespace orvanta {

int RunProgramReportingFailure(Dialogs& dialogs, const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::exception& e) {
        // Written first: the message box may not be seen (no display, a session ending).
        std::fprintf(stderr, "orvanta: %s\n", e.what());
        std::fflush(stderr);
        dialogs.ShowMessage(QString::fromUtf8(e.what()));
        return 1;
    }
}

}  // namespace orvanta
