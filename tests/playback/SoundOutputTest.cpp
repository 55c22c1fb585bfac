// The sound output where none can be had: a container's 64 KiB /dev/shm and no sound server or
// device. The scene player must play the clip at its pace without sound and say so; it must never
// reach a sound library that dies of SIGBUS on a /dev/shm it cannot map (JACK's did, before any
// window was up).
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSlider>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PlaybackPagesFixture.h"

namespace orvanta::test {
namespace {

constexpr int kCannotMount = 77;
constexpr const char* kInsideVariable = "ORVANTA_TEST_SMALL_SHM";

// Runs this test program's `filter` in a private mount namespace whose /dev/shm is a 64 KiB
// tmpfs, with no sound server and no ALSA device to be found; its wait status, or kCannotMount
// as the exit status where the namespace cannot be made (not root, no unshare).
int RunWithSmallSharedMemory(const std::string& filter) {
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=64k,mode=1777") != 0)
            _exit(kCannotMount);
        // Chosen by the program, as on a desktop: not the tests' fake sink.
        unsetenv("GST_AUDIOSINK");
        setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
        setenv("ALSA_CONFIG_PATH", "/dev/null", 1);  // no ALSA device named "default"
        setenv(kInsideVariable, "1", 1);
        const std::string filterArgument = "--gtest_filter=" + filter;
        char self[] = "/proc/self/exe";
        char* argv[] = {self, const_cast<char*>(filterArgument.c_str()), nullptr};
        execv(self, argv);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return status;
}

bool Inside() { return std::getenv(kInsideVariable) != nullptr; }

}  // namespace

TEST(SoundOutput, ASmallSharedMemoryAndNoSoundDevicePlayWithoutSound) {
    if (Inside()) GTEST_SKIP() << "the namespace's own run";
    const int status = RunWithSmallSharedMemory("SoundOutputInside.*");
    ASSERT_NE(status, -1);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount)
        GTEST_SKIP() << "a private mount namespace with a small /dev/shm cannot be made here "
                        "(needs root and unshare)";
    ASSERT_FALSE(WIFSIGNALED(status)) << "the player died of signal " << WTERMSIG(status) << " ("
                                      << strsignal(WTERMSIG(status)) << ")";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run in the namespace failed (its output is above)";
}

using SoundOutputInside = PlaybackPagesFixture;

// Run by the test above inside the namespace.
TEST_F(SoundOutputInside, TheClipPlaysToItsEndAndThePageSaysThereIsNoSound) {
    if (!Inside()) GTEST_SKIP() << "runs only inside the small /dev/shm namespace";
    UseSceneClip("clip.ogv");  // 2 s of picture and sound
    scene->Load();
    ASSERT_TRUE(scene->Loaded());
    ASSERT_TRUE(WaitUntil([&] { return scene->Prerolled(); }));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    ASSERT_NE(scene->SceneGraph(), nullptr);
    EXPECT_TRUE(scene->SceneGraph()->Silent());
    EXPECT_EQ(scene->statusBar->panelText(2), "No sound output");
    // The picture keeps its pace without a sound clock: it reaches the end.
    EXPECT_TRUE(WaitUntil([&] { return scene->positionBar->value() == 20; }));
    EXPECT_GT(scene->videoPanel->FramesPainted(), 10);
}

}  // namespace orvanta::test
