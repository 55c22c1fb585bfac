#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "map/MapPageFile.h"

using namespace orvanta;

namespace {
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
}  // namespace

TEST(MapPageFile, ReplacesTheFileAndLeavesNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("57.html");
    WriteMapPageFile(path, QByteArray("first, a longer page\r\n"));
    WriteMapPageFile(path, QByteArray("second\r\n"));
    EXPECT_EQ(Read(path), "second\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"57.html"});
}

TEST(MapPageFile, FailureThrowsNamingTheFileAndKeepsTheOldPage) {
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath("gone/57.html");
    try {
        WriteMapPageFile(missingFolder, "page");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missingFolder.toStdString()), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }

    // The target is a folder: the rename fails after the page was written under its temporary name.
    const QString folder = dir.filePath("57.html");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::exists(folder));
    QFile inside(folder + "/keep");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    EXPECT_THROW(WriteMapPageFile(folder, "page"), std::runtime_error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
    EXPECT_EQ(Read(folder + "/keep"), "");

    EXPECT_THROW(WriteMapPageFile(QString(), "page"), std::runtime_error);
}
