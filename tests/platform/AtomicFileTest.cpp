// The one file writer: a target is replaced whole or not at all, and nothing else is left beside
// it, whatever step fails. The one descriptor owner closes exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/UniqueFd.h"

namespace orvanta {
namespace {

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList Files(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(AtomicFile, ReplacesTheTargetWholeAndLeavesNothingElse) {
    QTemporaryDir dir;
    const std::string target = dir.filePath("12.html").toStdString();
    const mode_t before = ::umask(027);
    WriteFileAtomically(target, "a first, longer page");
    WriteFileAtomically(target, "second", AtomicFile::Durability::Durable);
    ::umask(before);
    EXPECT_EQ(Read(dir.filePath("12.html")), "second");
    EXPECT_EQ(Files(dir), QStringList{"12.html"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "an ordinary new file: 0666 less the umask";

    // Until Commit nothing is seen under the target's name; a file dropped uncommitted is gone.
    {
        AtomicFile file(target);
        file.Write("third");
        EXPECT_EQ(Read(dir.filePath("12.html")), "second");
        EXPECT_EQ(file.TemporaryName().rfind(target + ".part", 0), 0u) << file.TemporaryName();
    }
    EXPECT_EQ(Files(dir), QStringList{"12.html"});
}

TEST(AtomicFile, AFailureNamesTheFileKeepsTheTargetAndLeavesNoTemporary) {
    QTemporaryDir dir;
    // No folder for the temporary file.
    const std::string missing = dir.filePath("gone/12.html").toStdString();
    try {
        WriteFileAtomically(missing, "page");
        FAIL() << "no exception";
    } catch (const AtomicFileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create " + missing + ": No such file or directory");
        EXPECT_EQ(e.Reason(), "No such file or directory");
    }

    // The rename fails (the target is a folder) after the whole page was written.
    const QString folder = dir.filePath("12.html");
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_THROW(WriteFileAtomically(folder.toStdString(), "page"), AtomicFileError);
    EXPECT_EQ(Files(dir), QStringList{});
    EXPECT_TRUE(QFileInfo(folder).isDir());

    EXPECT_THROW(AtomicFile(std::string()), AtomicFileError);
}

TEST(AtomicFile, AWriteThatFailsPartWayIsReportedAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("12.ogv");
    WriteFileAtomically(path.toStdString(), "the old clip");
    // A file size limit makes the system refuse the write part way, as a full disk would. The
    // limit holds for the whole process, so the write runs in a child of its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileAtomically(path.toStdString(), std::string(100000, 'x'));
        } catch (const AtomicFileError& e) {
            const bool named =
                std::string(e.what()).find("Cannot write " + path.toStdString() + ".part") == 0;
            ::_exit(named && e.Reason() == "File too large" ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure reported, 2: not the write's failure";
    EXPECT_EQ(Read(path), "the old clip");
    EXPECT_EQ(Files(dir), QStringList{"12.ogv"});
}

TEST(UniqueFd, ClosesOnceWhoeverHoldsItLast) {
    const int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        UniqueFd first(raw);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first);
        UniqueFd third;
        third = std::move(second);
        EXPECT_EQ(third.get(), raw);
        EXPECT_NE(::fcntl(raw, F_GETFD), -1) << "moving never closes";
    }
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);

    UniqueFd kept(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int released = kept.release();
    EXPECT_NE(::fcntl(released, F_GETFD), -1) << "a released descriptor stays open";
    ::close(released);
}

}  // namespace
}  // namespace orvanta
