// The workspace folder: where it goes, when it is refused, the instance number and its lock, and
// which files the start-up deletes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/Workspace.h"

namespace orvanta {
namespace {

// Sets or unsets environment variables for the life of the object.
class Environment {
  public:
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

void Touch(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

std::set<QString> Entries(const QString& dir) {
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return {names.begin(), names.end()};
}

TEST(WorkspaceTest, InstanceNumberOfFileName) {
    const std::pair<const char*, int> cases[] = {
        {"7.ogv", 7},        {"7.html", 7},         {"7_.jpg", 7}, {"7_12.jpg", 7},
        {"7_1.jpg.part", 7}, {"12.ogv.part42", 12}, {"0.ogv", 0},  {"999_.jpg", 999},
        {"1000.ogv", -1},    {"007.ogv", -1},       {"7", -1},     {"7ogv", -1},
        {"notes.txt", -1},   {".7.ogv", -1},        {"", -1},      {"-7.ogv", -1},
        {"7-1.jpg", -1},     {"٧.ogv", -1},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(InstanceNumberOfFileName(QString::fromUtf8(name)), number) << name;
}

TEST(WorkspaceTest, BaseFolderComesFromTheFirstVariableThatIsSet) {
    struct Case {
        std::optional<std::string> temp, runtime, tmpdir;
        const char* expected;
    };
    const Case cases[] = {
        {"/t/temp", "/t/run", "/t/tmpdir", "/t/temp"},
        {std::nullopt, "/t/run", "/t/tmpdir", "/t/run"},
        {"", "/t/run", "/t/tmpdir", "/t/run"},  // an empty TEMP counts as unset
        {std::nullopt, std::nullopt, "/t/tmpdir", "/t/tmpdir"},
        {std::nullopt, std::nullopt, std::nullopt, "/tmp"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.Set("TEMP", c.temp);
        env.Set("XDG_RUNTIME_DIR", c.runtime);
        env.Set("TMPDIR", c.tmpdir);
        EXPECT_EQ(WorkspaceBase().toStdString(), c.expected);
    }
}

TEST(WorkspaceTest, WithoutAnyVariableEachUserGetsAFolderOfTheirOwn) {
    Environment env;
    for (const char* name : {"TEMP", "XDG_RUNTIME_DIR", "TMPDIR"}) env.Set(name, std::nullopt);
    const QString own = "/tmp/Orvanta-" + QString::number(::geteuid());
    EXPECT_EQ(WorkspaceFolder(), own);
    Workspace ws = PrepareWorkspace();
    ASSERT_EQ(ws.error, "");
    EXPECT_EQ(ws.dir, own + "/");
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    env.Set("TEMP", "/t/temp");
    EXPECT_EQ(WorkspaceFolder(), "/t/temp/Orvanta-" + QString::number(::geteuid()))
        << "a named base holds a folder of each user's own too";
}

TEST(WorkspaceTest, TwoUsersSharingOneBaseBothGetAWorkspace) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as a second user needs root";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // A base like /tmp: everyone may make folders in it.
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 01777), 0);
    Environment env;
    for (const char* name : {"TEMP", "XDG_RUNTIME_DIR"}) env.Set(name, std::nullopt);
    env.Set("TMPDIR", base.path().toStdString());
    constexpr uid_t kNobody = 65534;
    // The other user starts first, as the one who could have blocked everybody else.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const Workspace theirs = PrepareWorkspace();
        const QString expected = base.path() + "/Orvanta-" + QString::number(kNobody) + "/";
        ::_exit(theirs.error.isEmpty() && theirs.dir == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got no workspace of their own";
    const Workspace mine = PrepareWorkspace();
    EXPECT_EQ(mine.error, "");
    EXPECT_EQ(mine.dir, base.path() + "/Orvanta-0/");
}

class PreparedWorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(base_.isValid());
        env_.Set("TEMP", base_.path().toStdString());
        folder_ = base_.path() + "/Orvanta-" + QString::number(::geteuid()) + "/";
    }
    QTemporaryDir base_;
    Environment env_;
    QString folder_;
};

TEST_F(PreparedWorkspaceTest, TheFolderIsMadePrivateAndTheNumberIsLocked) {
    Workspace ws = PrepareWorkspace();
    ASSERT_EQ(ws.error, "");
    EXPECT_EQ(ws.dir, folder_);
    EXPECT_GE(ws.instanceNumber, 0);
    EXPECT_LE(ws.instanceNumber, 999);
    EXPECT_TRUE(ws.lock.held());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(folder_).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The lock is visible to any other process: another instance cannot take the number.
    const QByteArray lockFile =
        QFile::encodeName(folder_ + ".instance-" + QString::number(ws.instanceNumber) + ".lock");
    const UniqueFd fd(::open(lockFile.constData(), O_RDWR));
    ASSERT_TRUE(fd);
    EXPECT_NE(::flock(fd.get(), LOCK_EX | LOCK_NB), 0);
    ws.lock = InstanceLock();
    EXPECT_EQ(::flock(fd.get(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(PreparedWorkspaceTest, StartUpDeletesPlainFilesExceptThoseOfRunningInstances) {
    Workspace running = PrepareWorkspace();
    ASSERT_EQ(running.error, "");
    const QString n = QString::number(running.instanceNumber);
    const QString gone = QString::number((running.instanceNumber + 1) % 1000);
    const QStringList runningFiles = {n + ".ogv", n + ".html", n + "_.jpg", n + "_3.jpg",
                                      n + "_1.jpg.part"};
    for (const QString& name : runningFiles) Touch(folder_ + name);
    for (const QString& name :
         {gone + ".ogv", gone + "_2.jpg", QString("notes.txt"), QString("007.ogv")})
        Touch(folder_ + name);
    ASSERT_EQ(::chmod(QFile::encodeName(folder_ + gone + ".ogv").constData(), 0444), 0);
    Touch(folder_ + ".hidden");
    ASSERT_TRUE(QDir(folder_).mkdir("sub"));
    Touch(folder_ + "sub/" + gone + ".ogv");
    Touch(base_.path() + "/outside.ogv", "keep me");
    ASSERT_EQ(::symlink(QFile::encodeName(base_.path() + "/outside.ogv").constData(),
                        QFile::encodeName(folder_ + gone + ".html").constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder_ + gone + ".fifo").constData(), 0600), 0);

    // A second instance starts while the first still runs.
    Workspace second = PrepareWorkspace();
    ASSERT_EQ(second.error, "");
    EXPECT_NE(second.instanceNumber, running.instanceNumber);
    std::set<QString> expected = {".hidden", "sub", gone + ".html", gone + ".fifo"};
    for (const QString& name : runningFiles) expected.insert(name);
    std::set<QString> actual;
    for (const QString& name : Entries(folder_))
        if (!name.startsWith(".instance-")) actual.insert(name);
    EXPECT_EQ(actual, expected);
    EXPECT_TRUE(QFileInfo(folder_ + gone + ".html").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(folder_ + "sub/" + gone + ".ogv"));
    QFile outside(base_.path() + "/outside.ogv");
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "keep me");

    // Once the first instance has ended, the next start-up deletes its files too.
    running.lock = InstanceLock();
    Workspace third = PrepareWorkspace();
    ASSERT_EQ(third.error, "");
    for (const QString& name : runningFiles)
        EXPECT_FALSE(QFileInfo::exists(folder_ + name)) << name.toStdString();
}

// A clean exit takes its own files with it (a big scene's clip is hundreds of MB) and leaves
// those of the instances still running, and anything that is not one of its plain files.
TEST_F(PreparedWorkspaceTest, AnEndingInstanceRemovesItsOwnFilesAndLockOnly) {
    Workspace ending = PrepareWorkspace();
    Workspace other = PrepareWorkspace();
    ASSERT_EQ(ending.error, "");
    ASSERT_EQ(other.error, "");
    const QString n = QString::number(ending.instanceNumber);
    const QString o = QString::number(other.instanceNumber);
    const QStringList ownFiles = {n + ".ogv",   n + ".html",       n + "_.jpg",
                                  n + "_3.jpg", n + "_1.jpg.part", n + "_history-1.blob"};
    for (const QString& name : ownFiles) Touch(folder_ + name);
    const QStringList kept = {o + ".ogv", o + "_2.jpg", "notes.txt", "0" + n + ".ogv", n + "_dir"};
    for (const QString& name : kept)
        if (name != n + "_dir") Touch(folder_ + name);
    ASSERT_TRUE(QDir(folder_).mkdir(n + "_dir"));
    Touch(base_.path() + "/outside.ogv", "keep me");
    ASSERT_EQ(::symlink(QFile::encodeName(base_.path() + "/outside.ogv").constData(),
                        QFile::encodeName(folder_ + n + "_link.jpg").constData()),
              0);
    const QString ownLock = ".instance-" + n + ".lock";
    const QString otherLock = ".instance-" + o + ".lock";

    EndWorkspace(ending);
    EXPECT_FALSE(ending.lock.held());
    EXPECT_EQ(ending.dir, "");
    std::set<QString> expected = {otherLock, n + "_link.jpg"};
    for (const QString& name : kept) expected.insert(name);
    EXPECT_EQ(Entries(folder_), expected);
    QFile outside(base_.path() + "/outside.ogv");
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), "keep me");
    EXPECT_TRUE(other.lock.held());

    // Ending twice, or a workspace that was never usable, does nothing.
    EndWorkspace(ending);
    Workspace unusable;
    EndWorkspace(unusable);
    EXPECT_EQ(Entries(folder_), expected);
}

TEST_F(PreparedWorkspaceTest, StartUpRemovesTheLockFilesOfInstancesThatAreNotRunning) {
    Workspace first = PrepareWorkspace();
    ASSERT_EQ(first.error, "");
    const auto lockOf = [&](int number) {
        return folder_ + ".instance-" + QString::number(number) + ".lock";
    };
    const int runningNumber = (first.instanceNumber + 1) % 1000;
    const int endedNumber = (first.instanceNumber + 2) % 1000;
    Touch(lockOf(endedNumber));
    Touch(folder_ + ".instance-0042.lock");  // not a name we write: left alone
    // Another process's running instance holds its lock.
    Touch(lockOf(runningNumber));
    const int held = ::open(QFile::encodeName(lockOf(runningNumber)).constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    first.lock = InstanceLock();  // the first instance ends

    Workspace next = PrepareWorkspace();
    ASSERT_EQ(next.error, "");
    EXPECT_TRUE(QFileInfo::exists(lockOf(next.instanceNumber)));
    EXPECT_TRUE(QFileInfo::exists(lockOf(runningNumber)));
    EXPECT_TRUE(QFileInfo::exists(folder_ + ".instance-0042.lock"));
    EXPECT_FALSE(QFileInfo::exists(lockOf(endedNumber)));
    if (next.instanceNumber != first.instanceNumber) {
        EXPECT_FALSE(QFileInfo::exists(lockOf(first.instanceNumber)));
    }
    ::close(held);
}

TEST_F(PreparedWorkspaceTest, NumbersInUseAreDrawnAgainUntilNoneIsLeft) {
    ASSERT_TRUE(QDir().mkpath(folder_));
    const std::set<int> free = {17, 500, 998};
    std::vector<UniqueFd> held;
    for (int number = 0; number < 1000; ++number) {
        if (free.count(number)) continue;
        const QByteArray name =
            QFile::encodeName(folder_ + ".instance-" + QString::number(number) + ".lock");
        UniqueFd fd(::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::flock(fd.get(), LOCK_EX | LOCK_NB), 0);
        held.push_back(std::move(fd));
    }
    std::vector<Workspace> instances;
    std::set<int> drawn;
    for (int i = 0; i < 3; ++i) {
        instances.push_back(PrepareWorkspace());
        ASSERT_EQ(instances.back().error, "");
        drawn.insert(instances.back().instanceNumber);
    }
    EXPECT_EQ(drawn, free);
    Workspace full = PrepareWorkspace();
    EXPECT_EQ(full.dir, "");
    EXPECT_FALSE(full.lock.held());
    EXPECT_NE(full.error, "");
}

TEST_F(PreparedWorkspaceTest, AFolderThatCannotBeUsedIsRefusedWithAReason) {
    // TEMP names a path under a regular file: the folder cannot be created.
    Touch(base_.path() + "/plain", "a file");
    {
        Environment env;
        env.Set("TEMP", (base_.path() + "/plain/deeper").toStdString());
        Workspace ws = PrepareWorkspace();
        EXPECT_EQ(ws.dir, "");
        EXPECT_FALSE(ws.lock.held());
        EXPECT_TRUE(ws.error.startsWith("Cannot create the workspace folder"))
            << ws.error.toStdString();
        EXPECT_TRUE(ws.error.contains("Not a directory")) << ws.error.toStdString();
    }
    // "Orvanta" is a plain file.
    Touch(base_.path() + "/Orvanta-" + QString::number(::geteuid()), "a file");
    Workspace file = PrepareWorkspace();
    EXPECT_EQ(file.dir, "");
    EXPECT_TRUE(file.error.contains("is not a folder")) << file.error.toStdString();
    ASSERT_TRUE(QFile::remove(base_.path() + "/Orvanta-" + QString::number(::geteuid())));

    // "Orvanta" is a link to someone else's folder: nothing in there is touched.
    const QString elsewhere = base_.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    Touch(elsewhere + "/5.ogv");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(base_.path() + "/Orvanta-" + QString::number(::geteuid()))
                            .constData()),
              0);
    Workspace link = PrepareWorkspace();
    EXPECT_EQ(link.dir, "");
    EXPECT_TRUE(link.error.contains("is a link")) << link.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/5.ogv"));
    EXPECT_EQ(Entries(elsewhere), std::set<QString>{"5.ogv"});
}

TEST_F(PreparedWorkspaceTest, AFolderOfAnotherUserIsRefusedAndALooseOneOfOursTightened) {
    ASSERT_TRUE(QDir().mkpath(folder_));
    const QByteArray path = QFile::encodeName(folder_);
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    Workspace loose = PrepareWorkspace();
    EXPECT_EQ(loose.error, "");
    struct stat st;
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    loose.lock = InstanceLock();

    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    Touch(folder_ + "3.ogv");
    Workspace foreign = PrepareWorkspace();
    EXPECT_EQ(foreign.dir, "");
    EXPECT_TRUE(foreign.error.contains("belongs to another user")) << foreign.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder_ + "3.ogv"));
}

}  // namespace
}  // namespace orvanta
