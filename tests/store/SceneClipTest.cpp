// Clips of the shared sample database (real Ogg clips): extracted one by one and all at once,
// byte for byte as stored, and never left half-written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>

#include "store/SceneDatabase.h"
#include "store/StoreTestSupport.h"

namespace orvanta {
namespace {

using test::ById;
using test::RawDb;

class SceneClipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* fixtures = std::getenv("ORVANTA_FIXTURE_DIR");
        ASSERT_TRUE(fixtures) << "ORVANTA_FIXTURE_DIR is not set";
        sample_ = QString::fromLocal8Bit(fixtures) + "/sample.db";
        ASSERT_TRUE(QFileInfo::exists(sample_)) << sample_.toStdString();
        ASSERT_TRUE(dir_.isValid());
        db_ = SceneDatabase::Open(sample_);
        for (const auto& row : test::SceneTexts(*db_, SortKey::Id)) ids_ << row[0];
        ASSERT_GE(ids_.size(), 3);
    }
    QByteArray Stored(const QString& id) {
        return RawDb(sample_, false).Blob("select video from scenes where id = ?", id);
    }
    // Files in the work folder other than those expected: a temporary left behind shows here.
    std::vector<std::string> Entries() { return test::FolderEntries(dir_.path()); }

    QString sample_;
    QTemporaryDir dir_;
    std::unique_ptr<SceneDatabase> db_;
    QStringList ids_;
};

TEST_F(SceneClipTest, EachRowsClipIsExtractedByTheIdTextAsStored) {
    const QString target = dir_.filePath("7.ogv");
    int nullClips = 0;
    for (const QString& id : ids_) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(db_->ExtractClip(ById(id), target));
        const QByteArray stored = Stored(id);
        EXPECT_TRUE(test::ReadFileBytes(target) == stored);
        if (stored.isEmpty())
            ++nullClips;
        else
            EXPECT_TRUE(stored.startsWith("OggS"));
    }
    EXPECT_EQ(nullClips, 1);  // the sample holds one scene without a clip
    EXPECT_EQ(Entries(), std::vector<std::string>{"7.ogv"});
}

TEST_F(SceneClipTest, AnIdThatIsGoneLeavesNoClipOfAnotherScene) {
    const QString target = dir_.filePath("7.ogv");
    for (const char* gone : {"99999", "1 or 1=1"}) {
        SCOPED_TRACE(gone);
        ASSERT_TRUE(db_->ExtractClip(ById(ids_[0]), target));
        EXPECT_FALSE(db_->ExtractClip(ById(gone), target));
        EXPECT_FALSE(QFile::exists(target));
    }
    EXPECT_FALSE(db_->ExtractClip(ById("99999"), dir_.filePath("8.ogv")));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(SceneClipTest, AFailedWriteLeavesNeitherTheOldClipNorATemporaryFile) {
    const QString target = dir_.filePath("7.ogv");
    test::WriteFileBytes(target, "the clip that was there");
    EXPECT_THROW(db_->ExtractClip(ById(ids_[0]), dir_.filePath("missing/7.ogv")),
                 DatabaseReadError);

    // A file size limit makes the write fail part way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        db_->ExtractClip(ById(ids_[0]), target);
        ADD_FAILURE() << "a clip larger than the limit was written";
    } catch (const DatabaseReadError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("File too large"));
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(Entries().empty()) << "the clip that was there belongs to another scene";
}

TEST_F(SceneClipTest, AllClipsAreWrittenInDatabaseOrderWithProgressAndCanStop) {
    QStringList asked;
    std::vector<std::pair<int, int>> steps;
    const int written = db_->ReadAllClips(
        [&](const QString& id) {
            asked << id;
            return id == ids_[1] ? QString()
                                 : dir_.filePath(id + ".ogv");  // the second row is skipped
        },
        [&](int done, int total) {
            steps.emplace_back(done, total);
            return true;
        });
    const int n = static_cast<int>(ids_.size());
    EXPECT_EQ(asked, ids_);  // the sample's rows lie in id order
    EXPECT_EQ(written, n - 1);
    ASSERT_EQ(static_cast<int>(steps.size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(steps[static_cast<size_t>(i)], std::make_pair(i + 1, n));
    for (const QString& id : ids_) {
        SCOPED_TRACE(id.toStdString());
        if (id == ids_[1])
            EXPECT_FALSE(QFileInfo::exists(dir_.filePath(id + ".ogv")));
        else
            EXPECT_TRUE(test::ReadFileBytes(dir_.filePath(id + ".ogv")) == Stored(id));
    }

    QTemporaryDir second;
    int calls = 0;
    const int stopped =
        db_->ReadAllClips([&](const QString& id) { return second.filePath(id + ".ogv"); },
                          [&](int done, int) { return ++calls, done < 3; });
    EXPECT_EQ(stopped, 3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(test::FolderEntries(second.path()).size(), 3u);
}

}  // namespace
}  // namespace orvanta
