// The companions' fuzz tool is Python and writes the frame protocol itself: what it writes must
// be what src/protocol defines, so that a change of the protocol fails here and not as a false
// time-out in every case of a fuzz run.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/ProcessStart.h"
#include "platform/SharedMemory.h"
#include "protocol/FrameServerProtocol.h"

namespace orvanta::test {
namespace {

// The tool's --print-layout, read through a pipe while it runs.
QJsonObject ToolLayout() {
    const QString tool = QString::fromLocal8Bit(std::getenv("ORVANTA_SOURCE_DIR")) +
                         QStringLiteral("/tools/fuzz-companions");
    ProcessPipes pipes;
    const pid_t pid = StartProcess(QString::fromLocal8Bit(std::getenv("ORVANTA_PYTHON")),
                                   {tool, "--print-layout"}, pipes);
    if (pid <= 0) {
        ADD_FAILURE() << "cannot start the tool with $ORVANTA_PYTHON";
        return {};
    }
    QByteArray output, errors;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
        open = ReadPipe(pipes.output.get(), output);
        ReadPipe(pipes.errors.get(), errors);
        if (open) WaitForProcess(pid, std::chrono::milliseconds(10));
    }
    const std::optional<int> status = WaitForProcess(pid, std::chrono::seconds(60));
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << errors.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << output.toStdString();
    return document.object();
}

QString Std(const std::string& text) { return QString::fromStdString(text); }

TEST(FuzzTool, WritesTheFrameProtocolAsItsDefinitionHasIt) {
    const QJsonObject layout = ToolLayout();
    ASSERT_FALSE(layout.isEmpty());
    EXPECT_EQ(layout["command_memory_size"].toInteger(), qint64(kCommandMemorySize));
    EXPECT_EQ(layout["result_memory_size"].toInteger(), qint64(kResultMemorySize));
    EXPECT_EQ(layout["command_sequence_offset"].toInteger(), qint64(kCommandSequenceOffset));
    EXPECT_EQ(layout["reply_sequence_offset"].toInteger(), qint64(kReplySequenceOffset));
    EXPECT_EQ(layout["command_buffer_size"].toInteger(), qint64(kCommandBufferSize));

    // The sequence number's bytes as this side stores 1 in a memory.
    alignas(8) unsigned char stored[8] = {};
    StoreSequence(stored, 1);
    EXPECT_EQ(layout["sequence_bytes_of_1"].toString(),
              QByteArray(reinterpret_cast<const char*>(stored), 8).toHex());

    const QJsonObject names = layout["names_of_base_X"].toObject();
    EXPECT_EQ(names["presence"].toString(), Std(UserScopedName(FrameServerPresenceName("X"))));
    EXPECT_EQ(names["command"].toString(), Std(UserScopedName(FrameServerCommandName("X"))));
    EXPECT_EQ(names["result"].toString(), Std(UserScopedName(FrameServerResultName("X"))));
    EXPECT_EQ(names["frame"].toString(), Std(UserScopedName(FrameServerFrameName("X"))));

    EXPECT_EQ(layout["open_a_b"].toString(), Std(OpenCommand("/a b")));
    EXPECT_EQ(layout["read_7"].toString(), Std(ReadCommand(7)));
    EXPECT_EQ(layout["close"].toString(), Std(std::string(kCloseCommand)));
    EXPECT_EQ(layout["exit"].toString(), Std(std::string(kExitCommand)));
}

}  // namespace
}  // namespace orvanta::test
