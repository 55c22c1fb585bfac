// A failure while the program starts is told to the user and to scripts: a message, a line on
// standard error and exit status 1. A start that runs through keeps the run's own status.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/StartUp.h"
#include "ui/ScriptedDialogs.h"

namespace orvanta {
namespace {

TEST(StartUp, AnEscapingFailureIsToldAndEndsWithStatusOne) {
    ScriptedDialogs dialogs;
    testing::internal::CaptureStderr();
    const int status = RunProgramReportingFailure(dialogs, []() -> int {
        throw std::runtime_error("Cannot create the workspace /tmp/x: Permission denied");
    });
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(written, "orvanta: Cannot create the workspace /tmp/x: Permission denied\n");
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Cannot create the workspace /tmp/x: Permission denied")});
}

TEST(StartUp, ARunThatEndsKeepsItsStatusAndSaysNothing) {
    for (const int ran : {0, 3}) {
        ScriptedDialogs dialogs;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunProgramReportingFailure(dialogs, [ran] { return ran; }), ran);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
}

}  // namespace
}  // namespace orvanta
