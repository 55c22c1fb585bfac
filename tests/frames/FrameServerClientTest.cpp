// The frame server client on its own, without a widget: a plain event loop, the real pellux.
#include <signal.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "frames/FrameServerClient.h"
#include "pellux/PelluxTestSupport.h"

namespace orvanta::test {
namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "frames_client";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    QTimer wake;
    wake.start(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::vector<std::uint8_t> Packed(const QImage& bitmap) {
    std::vector<std::uint8_t> packed;
    for (int r = 0; r < bitmap.height(); ++r)
        packed.insert(packed.end(), bitmap.constScanLine(r),
                      bitmap.constScanLine(r) + bitmap.width() * 3);
    return packed;
}

class FrameServerClientTest : public testing::Test {
  protected:
    void SetUp() override {
        App();
        client = std::make_unique<FrameServerClient>(QString::fromStdString(BinDir()),
                                                     QString::fromStdString(base));
        QObject::connect(client.get(), &FrameServerClient::opened,
                         [this](const FrameServerClient::Clip& c, const QImage& b) {
                             clip = c;
                             bitmap = b;
                         });
        QObject::connect(client.get(), &FrameServerClient::openFailed,
                         [this](const QString& m) { messages << m; });
        QObject::connect(client.get(), &FrameServerClient::failed,
                         [this](const QString& m) { messages << m; });
        QObject::connect(client.get(), &FrameServerClient::frameReady,
                         [this](int index) { ready.push_back(index); });
    }
    void TearDown() override {
        if (client) client->Exit();
        EXPECT_TRUE(WaitFor([&] { return PelluxPidsFor(base).empty(); }));
        client.reset();
    }
    void OpenClip() {
        client->Open(QString::fromStdString(Fixture("clip.ogv")));
        ASSERT_TRUE(PumpUntil([&] { return !client->Waiting(); }));
        ASSERT_TRUE(client->IsOpen()) << messages.join(" | ").toStdString();
    }

    std::string base = UniqueBaseName("client");
    std::unique_ptr<FrameServerClient> client;
    FrameServerClient::Clip clip;
    QImage bitmap;
    QStringList messages;
    std::vector<int> ready;
};

// Wishes that come faster than the server answers: only the frame wanted last is said to be
// ready (never a stale one), and the frame memory then holds that frame.
TEST_F(FrameServerClientTest, TheNewestWishWinsAndTheFrameIsTheOraclesFrame) {
    OpenClip();
    EXPECT_EQ(clip.width, 160);
    EXPECT_EQ(clip.height, 120);
    EXPECT_EQ(clip.frames, 50);
    EXPECT_DOUBLE_EQ(clip.framesPerSecond, 25.0);
    ASSERT_EQ(bitmap.size(), QSize(160, 120));
    ASSERT_EQ(bitmap.format(), QImage::Format_BGR888);

    for (int index = 1; index <= 40; ++index) client->Want(index);
    client->Want(13);
    ASSERT_TRUE(PumpUntil([&] { return !client->Waiting(); }));
    ASSERT_FALSE(ready.empty());
    for (int index : ready) EXPECT_EQ(index, 13) << "a frame that was no longer wanted";
    ASSERT_TRUE(client->CopyFrame(bitmap));
    const std::vector<int> indices = {12, 13, 14};
    const auto oracle = OracleFrames(Fixture("clip.ogv"), 160, 120, indices);
    ASSERT_EQ(oracle.size(), 3u);
    const auto shown = Packed(bitmap);
    EXPECT_LT(MeanAbsoluteDifference(shown.data(), oracle[1].data(), shown.size()), 2.0);
    EXPECT_GT(MeanAbsoluteDifference(shown.data(), oracle[0].data(), shown.size()), 3.0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

// Exit returns before the server has ended, even one that hangs: the worker ends it after its
// grace, and the client can go meanwhile.
TEST_F(FrameServerClientTest, ExitIsNotWaitedForAndAHungServerIsStillEnded) {
    OpenClip();
    const auto pids = PelluxPidsFor(base);
    ASSERT_EQ(pids.size(), 1u);
    ASSERT_EQ(kill(pids[0], SIGSTOP), 0);
    client->Want(30);  // an exchange under way, given up by the exit
    client->Exit();
    EXPECT_FALSE(ProcessGone(pids[0])) << "Exit waited for the server";
    EXPECT_FALSE(client->Waiting());
    client.reset();
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(pids[0]); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

}  // namespace
}  // namespace orvanta::test
