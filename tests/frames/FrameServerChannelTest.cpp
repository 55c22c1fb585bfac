// The client side of the frame server channel: the echo rule, cut replies, bounds, start-up. How
// fast it answers is measured by bench_frames_channel, not asserted here.
#include <fcntl.h>
#include <sys/mman.h>

#include <filesystem>
#include <fstream>

#include "frames/FakeFrameServer.h"
#include "frames/FrameServerChannel.h"
#include "pellux/PelluxTestSupport.h"
#include "platform/UniqueFd.h"
#include "protocol/FrameServerProtocol.h"

namespace orvanta::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Timed {
    int code;
    std::string result;
    milliseconds took;
};

// One exchange with a 1000-byte result buffer that starts out holding "untouched".
Timed Exchange(const std::string& base, const std::string& command) {
    char result[kResultBufferSize] = "untouched";
    const auto start = Clock::now();
    const int code = SendFrameServerCommand(base, command.c_str(), result, sizeof result);
    return {code, result, std::chrono::duration_cast<milliseconds>(Clock::now() - start)};
}

TEST(FrameServerNames, ComeFromTheBaseNameAndAreScopedToTheUser) {
    EXPECT_EQ(FrameServerPresenceName("ORVANTA_7"), "PELLUX_ORVANTA_7");
    EXPECT_EQ(FrameServerCommandName("ORVANTA_7"), "PELLUX_COMMAND_NAME_ORVANTA_7");
    EXPECT_EQ(FrameServerResultName("ORVANTA_7"), "PELLUX_RESULT_NAME_ORVANTA_7");
    EXPECT_EQ(FrameServerFrameName("ORVANTA_7"), "PELLUX_DATA_NAME_ORVANTA_7");
    EXPECT_EQ(UserScopedName("PELLUX_ORVANTA_7"),
              "/orvanta-" + std::to_string(geteuid()) + "-PELLUX_ORVANTA_7");
}

// The commands as the client writes them, and a reply read back as the server lays it out: the
// echo, one separator byte whatever it is, the text up to its zero byte or the memory's end.
TEST(FrameServerProtocol, CommandsAndTheReplyLayout) {
    EXPECT_EQ(OpenCommand("/a b/7.ogv"), "open /a b/7.ogv");
    EXPECT_EQ(ReadCommand(49), "read 49 1");
    const char reply[] = "read 4 1Xabc\0junk";
    EXPECT_TRUE(EchoMatches(reply, sizeof reply, "read 4 1"));
    EXPECT_FALSE(EchoMatches(reply, sizeof reply, "read 4 2"));
    EXPECT_FALSE(EchoMatches(reply, 3, "read 4 1")) << "a memory shorter than the echo";
    EXPECT_EQ(ReplyText(reply, sizeof reply, "read 4 1"), "abc");
    const char unterminated[] = {'c', 'l', 'o', 's', 'e', ' ', 'x', 'y'};
    EXPECT_EQ(ReplyText(unterminated, sizeof unterminated, "close"), "xy");
    EXPECT_EQ(ReplyText(unterminated, 6, "close"), "");
    EXPECT_EQ(ReplyText(unterminated, 5, "close"), std::nullopt) << "no room for the separator";
    EXPECT_EQ(FrameMemoryBytes(150, 90), 40500u);
    EXPECT_EQ(FrameMemoryBytes(0, 90), 0u);
}

TEST(FrameServerChannel, WithoutAServerEveryCommandFailsAtOnceLeavingTheResult) {
    const std::string base = UniqueBaseName("none");
    for (const char* command : {"read 1 1", "open /x.ogv", "close", "exit"}) {
        const Timed t = Exchange(base, command);
        EXPECT_EQ(t.code, kNoFrameServer) << command;
        EXPECT_EQ(t.result, "untouched") << command;
    }
}

// Objects of a server that died, with nobody holding the sign of life, are no server.
TEST(FrameServerChannel, StaleObjectsWithoutAHolderAreNoServer) {
    const std::string base = UniqueBaseName("stale");
    std::vector<std::string> names = {FrameServerPresenceName(base), FrameServerCommandName(base),
                                      FrameServerResultName(base)};
    for (const std::string& name : names) {
        const UniqueFd fd(shm_open(UserScopedName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
        ASSERT_TRUE(fd);
        ASSERT_EQ(ftruncate(fd.get(), 2000), 0);
    }
    EXPECT_FALSE(PresenceHeld(FrameServerPresenceName(base)));
    EXPECT_EQ(Exchange(base, "read 1 1").code, kNoFrameServer);
    // A new holder takes the stale name over.
    std::string error;
    {
        PresenceLock lock = PresenceLock::Claim(FrameServerPresenceName(base), error);
        ASSERT_TRUE(lock) << error;
        EXPECT_FALSE(PresenceHeld(FrameServerPresenceName(base)));  // claimed, not yet ready
        ASSERT_TRUE(lock.MarkReady());
        EXPECT_TRUE(PresenceHeld(FrameServerPresenceName(base)));
        EXPECT_FALSE(PresenceLock::Claim(FrameServerPresenceName(base), error));
    }
    EXPECT_FALSE(PresenceHeld(FrameServerPresenceName(base)));
    for (const std::string& name : names) shm_unlink(UserScopedName(name).c_str());
}

class EchoRule : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.ready()); }
    std::string base = UniqueBaseName("echo");
    FakeFrameServer server{base};
};

// Nothing answers here yet: a waited command would end without a reply (-2).
TEST_F(EchoRule, ExitIsWrittenAndNotWaitedFor) {
    Timed t = Exchange(base, "exit");
    EXPECT_EQ(t.code, kExchangeOk);
    EXPECT_EQ(t.result, "untouched");
    EXPECT_EQ(std::memcmp(server.CommandBytes(), "exit\0", 5), 0);
    // A text that merely begins with exit is an ordinary command, waited for.
    server.SetResult(std::string("exitnow Xyz\0", 12));
    t = Exchange(base, "exitnow");
    EXPECT_EQ(t.code, kExchangeOk);
    EXPECT_EQ(t.result, "Xyz");
}

// The client writes its text and a zero byte and leaves the rest of the memory as it was.
TEST_F(EchoRule, TheCommandOverwritesOnlyItsOwnBytes) {
    server.SetResult(std::string("open /a/long/path.ogv 1 2 3 4\0", 30));
    ASSERT_EQ(Exchange(base, "open /a/long/path.ogv").code, kExchangeOk);
    server.SetResult(std::string("close \0", 7));
    ASSERT_EQ(Exchange(base, "close").code, kExchangeOk);
    EXPECT_EQ(std::memcmp(server.CommandBytes(), "close\0a/long/path.ogv\0", 22), 0);
}

TEST_F(EchoRule, AForeignEchoIsIgnoredUntilTheMatchingReplyArrives) {
    server.SetResult(std::string("read 2 1 \0", 10));
    server.SetResultLater(milliseconds(350), std::string("read 1 1Zabc\0", 13));
    const Timed t = Exchange(base, "read 1 1");
    EXPECT_EQ(t.code, kExchangeOk);
    EXPECT_EQ(t.result, "abc");  // the byte after the echo is skipped whatever it is
    EXPECT_GE(t.took, milliseconds(350));
    EXPECT_LT(t.took, milliseconds(700));
}

// The same command sent again is a new command with a reply of its own: a reply to the earlier
// sending, still in the memory with the same echo, answers nothing (a retried open after "No
// such file" would get that message back without the server trying).
TEST_F(EchoRule, TheSameCommandSentAgainGetsAFreshReplyAtTheFirstPoll) {
    std::atomic<int> replies{0};
    server.Serve([&](const std::string&) -> std::optional<std::string> {
        const int n = ++replies;
        if (n > 2) return std::nullopt;
        return "reply " + std::to_string(n);
    });
    for (const char* expected : {"reply 1", "reply 2"}) {
        const Timed t = Exchange(base, "read 4 1");
        EXPECT_EQ(t.code, kExchangeOk);
        EXPECT_EQ(t.result, expected);
    }
    char result[kResultBufferSize] = "untouched";
    EXPECT_EQ(
        SendFrameServerCommand(base, "read 4 1", result, sizeof result, {}, milliseconds(300)),
        kNoReply)
        << "the reply to the second sending is still in place; the third has none";
    EXPECT_STREQ(result, "untouched");
    EXPECT_EQ(replies, 3);
}

// A reply without a zero byte, or longer than the caller's buffer, is cut; nothing is read or
// written past either end.
TEST_F(EchoRule, OverlongRepliesAreCutToTheMemoryAndTheBuffer) {
    server.SetResult("close " + std::string(kResultMemorySize - 6, 'x'));
    const Timed whole = Exchange(base, "close");
    EXPECT_EQ(whole.code, kExchangeOk);
    EXPECT_EQ(whole.result, std::string(kResultBufferSize - 1, 'x'));

    struct {
        char result[16];
        char guard[8];
    } small;
    std::memset(&small, '#', sizeof small);
    ASSERT_EQ(SendFrameServerCommand(base, "close", small.result, sizeof small.result),
              kExchangeOk);
    EXPECT_EQ(std::string(small.result), std::string(15, 'x'));
    EXPECT_EQ(std::string(small.guard, sizeof small.guard), std::string(8, '#'));
}

TEST_F(EchoRule, ACommandTooLongForTheCommandBufferIsNotSent) {
    const Timed t = Exchange(base, "open /" + std::string(kCommandBufferSize, 'p'));
    EXPECT_EQ(t.code, kNoFrameServer);
    EXPECT_EQ(t.result, "untouched");
    EXPECT_EQ(server.Command(), "");
}

// Nobody answers, so the client gives up at the reply bound (10.1 s in the program, set shorter
// here).
TEST_F(EchoRule, NoMatchingReplyGivesMinusTwoAtTheReplyBound) {
    server.SetResult(std::string("close \0", 7));
    char result[kResultBufferSize] = "untouched";
    const auto start = Clock::now();
    EXPECT_EQ(
        SendFrameServerCommand(base, "read 9 1", result, sizeof result, {}, milliseconds(1000)),
        kNoReply);
    const auto took = Clock::now() - start;
    EXPECT_STREQ(result, "untouched");
    EXPECT_GE(took, milliseconds(1000));
    EXPECT_LT(took, milliseconds(10000)) << "gives up near the bound, even on a loaded machine";
}

TEST_F(EchoRule, AServerThatEndsDuringTheWaitEndsItAtTheNextPoll) {
    std::thread ending([&] {
        std::this_thread::sleep_for(milliseconds(250));
        server.Withdraw();
    });
    const Timed t = Exchange(base, "read 9 1");
    ending.join();
    EXPECT_EQ(t.code, kServerEnded);
    EXPECT_EQ(t.result, "untouched");
    EXPECT_GE(t.took, milliseconds(250));
    EXPECT_LT(t.took, milliseconds(5000)) << "at the next poll, long before the 10 s bound";
}

// What the user is told then is the page's (FramesPageStart).
TEST(StartFrameServer, GivesUpAfterThreeAttemptsWhenPelluxIsMissing) {
    const QString exeDir = QString::fromStdString(testing::TempDir()) + "no-pellux-here";
    const QString base = QString::fromStdString(UniqueBaseName("missing"));
    const auto start = Clock::now();
    EXPECT_FALSE(StartFrameServer(exeDir, base));
    const auto took = Clock::now() - start;
    EXPECT_FALSE(PresenceHeld(FrameServerPresenceName(base.toStdString())));
    EXPECT_GE(took, milliseconds(1500));
    EXPECT_LT(took, milliseconds(30000));  // generous: a loaded machine only slows the attempts
}

TEST(StartFrameServer, StartsPelluxOnceAndThenFindsItAtOnce) {
    const QString exeDir = QString::fromStdString(BinDir());
    const std::string base = UniqueBaseName("start");
    ASSERT_TRUE(StartFrameServer(exeDir, QString::fromStdString(base))) << "pellux did not come up";
    // Found by its sign of life: not started a second time.
    EXPECT_TRUE(PresenceHeld(FrameServerPresenceName(base)));
    EXPECT_TRUE(StartFrameServer(exeDir, QString::fromStdString(base)));
    EXPECT_EQ(PelluxPidsFor(base).size(), 1u);

    char result[kResultBufferSize] = {};
    EXPECT_EQ(SendFrameServerCommand(base, ("open " + Fixture("clip.ogv")).c_str(), result,
                                     sizeof result),
              0);
    EXPECT_STREQ(result, "160 120 50 25.000000");
    EXPECT_EQ(SendFrameServerCommand(base, "exit", result, sizeof result), 0);
    EXPECT_TRUE(WaitFor([&] { return PelluxPidsFor(base).empty(); }));
}

// A stand-in for pellux in a folder of its own: a script that notes each start in "starts" and
// then runs `then`.
QString PelluxStandIn(const std::string& name, const std::string& then) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / name;
    std::filesystem::create_directories(dir);
    const std::filesystem::path script = dir / "pellux";
    std::ofstream(script) << "#!/bin/sh\necho started >> '" << (dir / "starts").string() << "'\n"
                          << then << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::remove(dir / "starts");
    return QString::fromStdString(dir.string());
}

int Starts(const QString& dir) {
    std::ifstream in((dir + "/starts").toStdString());
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// On a busy machine pellux may take seconds to show its sign of life: it is waited for, not
// started again beside itself. One that never shows it is ended as hung at the start bound (10 s
// in the program, set shorter here).
TEST(StartFrameServer, ASlowServerIsWaitedForAndAHungOneIsEnded) {
    const std::string base = UniqueBaseName("slow");
    const QString slow =
        PelluxStandIn("slow-pellux", "sleep 1.5; exec '" + PelluxPath() + "' \"$@\"");
    ASSERT_TRUE(StartFrameServer(slow, QString::fromStdString(base)));
    EXPECT_EQ(Starts(slow), 1) << "started again while the first was coming up";
    EXPECT_EQ(PelluxPidsFor(base).size(), 1u);
    char result[kResultBufferSize] = {};
    EXPECT_EQ(SendFrameServerCommand(base, "exit", result, sizeof result), 0);
    EXPECT_TRUE(WaitFor([&] { return PelluxPidsFor(base).empty(); }));

    const QString hung = PelluxStandIn("hung-pellux", "exec sleep 600");
    pid_t pid = -1;
    const auto start = Clock::now();
    EXPECT_FALSE(StartFrameServer(hung, QString::fromStdString(UniqueBaseName("hung")), nullptr,
                                  &pid, milliseconds(1000)));
    EXPECT_GE(Clock::now() - start, milliseconds(1000));
    EXPECT_EQ(Starts(hung), 1);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid); })) << "the hung server was left running";
}

}  // namespace
}  // namespace orvanta::test
