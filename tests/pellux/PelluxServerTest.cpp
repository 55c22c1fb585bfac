// The real pellux process, driven through the client's channel.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "frames/FrameServerChannel.h"
#include "pellux/PelluxTestSupport.h"
#include "platform/SharedMemory.h"
#include "protocol/FrameServerProtocol.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

bool ObjectExists(const std::string& name) { return fs::exists("/dev/shm" + UserScopedName(name)); }

std::string MakeFile(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = testing::TempDir() + "pellux_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PelluxServer, AnswersEachCommandAndEndsOnExitRemovingItsObjects) {
    PelluxProcess server(UniqueBaseName("cmd"));
    ASSERT_TRUE(server.up());
    const std::string base = server.base();

    auto open = server.Send("open " + Fixture("clip.ogv"));
    EXPECT_EQ(open.code, 0);
    EXPECT_EQ(open.text, "160 120 50 25.000000");

    SharedMemory frame = SharedMemory::Open(FrameServerFrameName(base), 160 * 120 * 3);
    ASSERT_TRUE(frame) << frame.error();
    std::fill(frame.data(), frame.data() + frame.size(), 0x5A);
    auto read = server.Send("read 49 1");
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.text, "");
    EXPECT_NE(std::count(frame.data(), frame.data() + frame.size(), 0x5A),
              static_cast<long>(frame.size()))
        << "the frame memory was not written";

    struct Bad {
        const char* command;
        const char* says;
    };
    for (const Bad& bad : {Bad{"read 50 1", "out of range"}, Bad{"read -1 1", "out of range"},
                           Bad{"read 3 2", "Bad read command"}, Bad{"read x 1", "Bad read command"},
                           Bad{"fly", "Unknown command"}, Bad{"exit now", "Unknown command"}}) {
        auto answer = server.Send(bad.command);
        EXPECT_EQ(answer.code, 0) << bad.command;
        EXPECT_NE(answer.text.find(bad.says), std::string::npos)
            << bad.command << " -> " << answer.text;
    }

    EXPECT_EQ(server.Send("close").code, 0);
    auto afterClose = server.Send("read 0 1");
    EXPECT_EQ(afterClose.code, 0);
    EXPECT_FALSE(afterClose.text.empty());

    for (const std::string& name : {FrameServerCommandName(base), FrameServerResultName(base),
                                    FrameServerFrameName(base), FrameServerPresenceName(base)}) {
        EXPECT_TRUE(ObjectExists(name)) << name;
        EXPECT_EQ(fs::status("/dev/shm" + UserScopedName(name)).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
    }
    EXPECT_EQ(server.Send("exit").code, 0);
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(server.pid()); }));
    EXPECT_FALSE(PresenceHeld(FrameServerPresenceName(base)));
    for (const std::string& name : {FrameServerCommandName(base), FrameServerResultName(base),
                                    FrameServerFrameName(base), FrameServerPresenceName(base)})
        EXPECT_FALSE(ObjectExists(name)) << name;
    EXPECT_EQ(server.Send("close").code, kNoFrameServer);
}

// Damaged, truncated and foreign files get error texts; the server lives on and still serves.
TEST(PelluxServer, SurvivesDamagedClips) {
    PelluxProcess server(UniqueBaseName("bad"));
    ASSERT_TRUE(server.up());
    const std::vector<char> clip = FileBytes(Fixture("clip.ogv"));
    ASSERT_GT(clip.size(), 20000u);
    std::vector<char> holed = clip;
    std::mt19937 noise(11);
    for (size_t i = clip.size() / 3; i < clip.size() / 3 + 6000; ++i)
        holed[i] = static_cast<char>(noise());
    std::vector<char> garbage(50000);
    for (char& c : garbage) c = static_cast<char>(noise());

    const std::vector<std::pair<std::string, std::string>> files = {
        {"truncated",
         MakeFile("truncated.ogv",
                  std::vector<char>(clip.begin(), clip.begin() + clip.size() * 2 / 5))},
        {"headers only",
         MakeFile("head.ogv", std::vector<char>(clip.begin(), clip.begin() + 7000))},
        {"holed", MakeFile("holed.ogv", holed)},
        {"garbage", MakeFile("garbage.ogv", garbage)},
        {"empty", MakeFile("empty.ogv", {})},
        {"missing", testing::TempDir() + "no such clip.ogv"},
        {"folder", testing::TempDir()},
    };
    for (const auto& [what, path] : files) {
        SCOPED_TRACE(what);
        auto open = server.Send("open " + path);
        ASSERT_EQ(open.code, 0);
        int width = 0, height = 0;
        long frames = 0;
        if (std::sscanf(open.text.c_str(), "%d %d %ld", &width, &height, &frames) != 3) {
            EXPECT_FALSE(open.text.empty());
            EXPECT_FALSE(server.Send("read 0 1").text.empty());
            continue;
        }
        EXPECT_LE(frames, 50);
        for (long i = 0; i <= frames; ++i) {
            auto read = server.Send("read " + std::to_string(i) + " 1");
            ASSERT_EQ(read.code, 0) << "frame " << i;
            if (i == frames) {
                EXPECT_FALSE(read.text.empty());
            }
        }
        if (what == "truncated") {
            EXPECT_LT(frames, 50);
        }
    }
    for (const auto& [what, path] : files)
        if (what != "missing" && what != "folder") std::remove(path.c_str());

    EXPECT_TRUE(PresenceHeld(FrameServerPresenceName(server.base())));
    EXPECT_EQ(server.Send("open " + Fixture("odd.ogv")).text, "150 90 25 25.000000");
    EXPECT_EQ(server.Send("read 24 1").text, "");
}

// A command equal to the one before it is still a new command: an open that failed because the
// clip was missing is tried afresh once the clip is there, and so is a read.
TEST(PelluxServer, ACommandRepeatedAfterAFailureIsAnsweredAfresh) {
    PelluxProcess server(UniqueBaseName("again"));
    ASSERT_TRUE(server.up());
    const std::string path =
        testing::TempDir() + "pellux_" + std::to_string(getpid()) + "_late.ogv";
    std::remove(path.c_str());
    const auto missing = server.Send("open " + path);
    ASSERT_EQ(missing.code, 0);
    EXPECT_NE(missing.text, "160 120 50 25.000000");
    EXPECT_FALSE(missing.text.empty());
    MakeFile("late.ogv", FileBytes(Fixture("clip.ogv")));
    EXPECT_EQ(server.Send("open " + path).text, "160 120 50 25.000000");

    EXPECT_EQ(server.Send("close").code, 0);
    EXPECT_EQ(server.Send("read 3 1").text, "No clip is open");
    const auto reopened = server.Send("open " + path);
    EXPECT_EQ(reopened.text, "160 120 50 25.000000");
    EXPECT_EQ(server.Send("read 3 1").text, "");
    EXPECT_EQ(server.Send("read 3 1").text, "") << "the same read once more";
    std::remove(path.c_str());
}

// A server killed outright leaves its objects behind; they are no sign of life, the client
// gets -1 at once, and the next server of that name takes over.
TEST(PelluxServer, StaleObjectsOfAKilledServerAreNoSignOfLife) {
    const std::string base = UniqueBaseName("kill");
    {
        PelluxProcess first(base);
        ASSERT_TRUE(first.up());
        ASSERT_EQ(first.Send("open " + Fixture("clip.ogv")).code, 0);
        kill(first.pid(), SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return ProcessGone(first.pid()); }));
        EXPECT_TRUE(ObjectExists(FrameServerCommandName(base)));
        EXPECT_FALSE(PresenceHeld(FrameServerPresenceName(base)));
        EXPECT_EQ(first.Send("read 1 1").code, kNoFrameServer);
    }
    PelluxProcess second(base);
    ASSERT_TRUE(second.up());
    EXPECT_EQ(second.Send("open " + Fixture("odd.ogv")).text, "150 90 25 25.000000");
}

TEST(PelluxServer, StaleObjectsOfAKilledServerAreRemovedWhenAnotherServerStarts) {
    const std::string stale = UniqueBaseName("stale");
    {
        PelluxProcess killed(stale);
        ASSERT_TRUE(killed.up());
        ASSERT_EQ(killed.Send("open " + Fixture("clip.ogv")).code, 0);
        kill(killed.pid(), SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return ProcessGone(killed.pid()); }));
    }
    const std::string names[] = {FrameServerCommandName(stale), FrameServerResultName(stale),
                                 FrameServerFrameName(stale)};
    for (const std::string& name : names) ASSERT_TRUE(ObjectExists(name)) << name;
    PelluxProcess running(UniqueBaseName("alive"));
    ASSERT_TRUE(running.up());
    PelluxProcess next(UniqueBaseName("next"));
    ASSERT_TRUE(next.up());
    for (const std::string& name : names) EXPECT_FALSE(ObjectExists(name)) << name;
    // A running server's objects are never taken for stale ones.
    EXPECT_EQ(running.Send("open " + Fixture("clip.ogv")).text, "160 120 50 25.000000");
    EXPECT_TRUE(ObjectExists(FrameServerFrameName(running.base())));
}

// A /dev/shm too small for a frame (a container's 64 MB one and an 8K clip): pellux answers with
// the reason and goes on serving, instead of dying of SIGBUS at the first frame.
TEST(PelluxServer, AFrameMemoryTheSystemCannotGiveIsAnAnswerNotACrash) {
    constexpr int kCannotMount = 77;
    const pid_t child = fork();
    if (child == 0) {
        // A private mount namespace, so the small /dev/shm is seen by this child and its pellux
        // only.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
            mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=40k,mode=1777") != 0)
            _exit(kCannotMount);
        int code = 0;
        {
            PelluxProcess server(UniqueBaseName("small"));
            if (!server.up()) _exit(10);
            const auto open = server.Send("open " + Fixture("clip.ogv"));  // 57 600-byte frames
            std::fprintf(stderr, "open: %d %s\n", open.code, open.text.c_str());
            if (open.text.rfind("Can't create frame memory: posix_fallocate: ", 0) != 0)
                code = 11;
            else if (server.Send("read 0 1").text != "No clip is open")
                code = 12;
            else if (server.Send("open " + Fixture("odd.ogv")).text.empty())
                code = 13;
            if (ProcessGone(server.pid())) code = 14;
        }
        _exit(code);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "cannot mount a small /dev/shm here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: no server, 11: no clear answer to open, 12: read, 13: next open, 14: it died";
}

TEST(PelluxServer, ASecondServerOfTheSameNameLeavesTheFirstAlone) {
    PelluxProcess first(UniqueBaseName("two"));
    ASSERT_TRUE(first.up());
    const pid_t second =
        StartProcess(QString::fromStdString(PelluxPath()), {QString::fromStdString(first.base())});
    ASSERT_GT(second, 0);
    const std::optional<int> status = WaitForProcess(second, std::chrono::seconds(60));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_EQ(first.Send("open " + Fixture("clip.ogv")).text, "160 120 50 25.000000");
}

TEST(PelluxServer, RefusesNamesThatAreNotPlain) {
    for (const char* name : {"../x", "a/b", "", "ORVANTA 7"}) {
        const pid_t pid = StartProcess(QString::fromStdString(PelluxPath()), {QString(name)});
        ASSERT_GT(pid, 0);
        const std::optional<int> status = WaitForProcess(pid, std::chrono::seconds(60));
        ASSERT_TRUE(status) << name;
        EXPECT_EQ(WEXITSTATUS(*status), 2) << name;
    }
}

// File > Exit sends no "exit": the server must notice that its orvanta is gone.
TEST(PelluxServer, EndsByItselfWhenItsParentIsKilled) {
    const std::string base = UniqueBaseName("orphan");
    const pid_t parent =
        StartProcess("/bin/sh", {"-c", "\"$0\" \"$1\" & wait", QString::fromStdString(PelluxPath()),
                                 QString::fromStdString(base)});
    ASSERT_GT(parent, 0);
    ASSERT_TRUE(WaitFor([&] { return PresenceHeld(FrameServerPresenceName(base)); },
                        std::chrono::seconds(10)));
    ASSERT_EQ(PelluxPidsFor(base).size(), 1u);
    kill(parent, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return ProcessGone(parent); }));
    // Gone for good: the process, its sign of life and its objects (it ends cleanly, not killed).
    EXPECT_TRUE(WaitFor([&] {
        return PelluxPidsFor(base).empty() && !PresenceHeld(FrameServerPresenceName(base)) &&
               !ObjectExists(FrameServerCommandName(base)) &&
               !ObjectExists(FrameServerPresenceName(base));
    }));
    for (pid_t left : PelluxPidsFor(base)) kill(left, SIGTERM);  // only when the test failed
}

}  // namespace
}  // namespace orvanta::test
