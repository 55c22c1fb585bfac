#include "SceneMerge.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "ProgressLines.h"
#include "SceneStore.h"
#include "SectoRun.h"
#include "store/ColumnList.h"
#include "store/DatabaseErrors.h"
#include "store/SqliteStatement.h"
#include "store/SqliteTransaction.h"

namespace orvanta::secto {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLockPoll = std::chrono::milliseconds(100);
// Positions are stored in whole milliseconds: two within half of one are the same scene.
constexpr double kSamePosition = 0.0005;

// A part that cannot be merged; the text names the file and the reason.
struct PartError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Stopped {};

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

struct Column {
    std::string name, type;
};

std::vector<Column> ColumnsOf(SqliteConnection& db, const char* table) {
    std::vector<Column> columns;
    SqliteStatement info(db, std::string("select name, type from pragma_table_xinfo('") + table +
                                 "') where hidden = 0");
    while (info.Next()) columns.push_back({std::string(info.Text(0)), std::string(info.Text(1))});
    return columns;
}

bool SameName(const std::string& a, const std::string& b) {
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

bool Has(const std::vector<Column>& columns, const std::string& name) {
    return std::any_of(columns.begin(), columns.end(),
                       [&](const Column& c) { return SameName(c.name, name); });
}

// True when `title` is the one secto gives some scene of `file` ("NAME, scene N").
bool IsNumberedTitle(const std::string& title, const std::string& file) {
    const std::string prefix = SceneTitle(file, 0);
    const std::string stem = prefix.substr(0, prefix.size() - 1);
    if (title.size() <= stem.size() || title.compare(0, stem.size(), stem) != 0) return false;
    return std::all_of(title.begin() + static_cast<std::ptrdiff_t>(stem.size()), title.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

class Merge {
  public:
    Merge(const SectoOptions& options, const std::atomic<bool>& stop, std::FILE* out,
          std::FILE* err)
        : options_(options), stop_(stop), out_(out), err_(err) {}

    int Go() {
        const auto started = Clock::now();
        const std::string database = Absolute(options_.database);
        try {
            WriterLock lock(database);
            if (!Take(lock, [&] {
                    WriteRecord(out_, "wait", {{"database", database}});
                    std::fprintf(err_, "secto: another secto is writing into %s; waiting\n",
                                 database.c_str());
                })) {
                std::fprintf(err_,
                             stop_ ? "secto: stopped while waiting; nothing was merged\n"
                                   : "secto: another secto is writing into %s; nothing was "
                                     "merged (--no-wait)\n",
                             database.c_str());
                return stop_ ? kExitStopped : kExitNothingDone;
            }
            target_ = std::make_unique<SceneStore>(database, false, std::move(lock));
        } catch (const StoreError& e) {
            std::fprintf(err_, "secto: %s\n", e.what());
            return kExitNothingDone;
        }
        const size_t parts = options_.sources.size();
        WriteRecord(out_, "start", {{"parts", std::to_string(parts)}, {"database", database}});
        int merged = 0;
        for (size_t i = 0; i < parts && !stop_; ++i) {
            const std::string path = Absolute(options_.sources[i]);
            try {
                MergePart(i + 1, path, database);
                ++merged;
            } catch (const PartError& e) {
                Failed(i + 1, path, e.what());
            } catch (const StoreError& e) {
                Failed(i + 1, path, e.what());
            } catch (const Stopped&) {
                break;
            } catch (const DatabaseStatementError& e) {
                // Read from the part, or written into the database: the message tells which.
                Failed(i + 1, path, e.what());
            }
        }
        WriteRecord(
            out_, "end",
            {{"added", std::to_string(added_)},
             {"present", std::to_string(present_)},
             {"failed", std::to_string(failed_)},
             {"seconds", NumberText(std::chrono::duration<double>(Clock::now() - started).count())},
             {"cpu", NumberText(CpuSeconds())}});
        if (stop_) {
            std::fprintf(err_, "secto: stopped; the parts merged so far stay in the database\n");
            return kExitStopped;
        }
        if (merged == 0) return kExitNothingDone;
        return failed_ > 0 ? kExitSomeFailed : kExitDone;
    }

  private:
    // Takes `lock`, waiting (after `announce`) while another secto holds it unless --no-wait;
    // false when refused or stopped.
    template <typename Announce>
    bool Take(WriterLock& lock, Announce&& announce) {
        if (lock.TryTake()) return true;
        if (options_.noWait) return false;
        announce();
        while (!lock.TryTake()) {
            if (stop_) return false;
            std::this_thread::sleep_for(kLockPoll);
        }
        return true;
    }

    void Failed(size_t index, const std::string& path, const std::string& reason) {
        ++failed_;
        WriteRecord(out_, "failed",
                    {{"part", std::to_string(index)}, {"file", path}, {"reason", reason}});
        std::fprintf(err_, "secto: part skipped: %s\n", reason.c_str());
    }

    void MergePart(size_t index, const std::string& path, const std::string& database) {
        std::error_code ec;
        if (std::filesystem::equivalent(path, database, ec))
            throw PartError("\"" + path + "\" is the database merged into");
        WriterLock lock = [&] {
            try {
                return WriterLock(path, false);
            } catch (const StoreError& e) {
                throw PartError(e.what());
            }
        }();
        if (!Take(lock, [&] {
                WriteRecord(out_, "wait", {{"part", std::to_string(index)}, {"file", path}});
                std::fprintf(err_, "secto: another secto is writing into %s; waiting\n",
                             path.c_str());
            })) {
            if (stop_) throw Stopped{};
            throw PartError("\"" + path + "\": another secto is writing into it (--no-wait)");
        }
        SqliteConnection part = [&] {
            try {
                return SqliteConnection(path, SQLITE_OPEN_READONLY);
            } catch (const DatabaseOpenError& e) {
                throw PartError("\"" + path + "\": cannot open it: " + e.what());
            }
        }();
        const auto named = [&](const DatabaseStatementError& e) {
            return PartError("\"" + path + "\": " + e.what());
        };
        std::vector<Column> columns;
        std::set<std::string> slicedFiles;
        std::int64_t count = 0;
        try {
            columns = ColumnsOf(part, "scenes");
            if (columns.empty())
                throw PartError("\"" + path + "\" has no table scenes: it is not a scene database");
            for (const TableColumn& c : kFieldColumns)
                if (!Has(columns, c.name))
                    throw PartError("\"" + path + "\": its table scenes has no column \"" + c.name +
                                    "\"; it is not a scene database");
            if (!Has(columns, kClipColumn.name))
                throw PartError("\"" + path + "\": its table scenes has no column \"" +
                                kClipColumn.name + "\"; it is not a scene database");
            if (!ColumnsOf(part, kSlicesTable).empty()) {
                SqliteStatement files(part, std::string("select distinct file from ") +
                                                kSlicesTable + " where file is not null");
                while (files.Next()) slicedFiles.emplace(files.Text(0));
            }
            SqliteStatement rows(part, "select count(*) from scenes");
            if (rows.Next()) count = rows.Int64(0);
        } catch (const DatabaseStatementError& e) {
            throw named(e);
        }
        WriteRecord(out_, "part",
                    {{"part", std::to_string(index)},
                     {"of", std::to_string(options_.sources.size())},
                     {"file", path},
                     {"scenes", std::to_string(count)}});

        SqliteConnection& db = target_->Connection();
        SqliteTransaction transaction(db);
        // A column the part has and the database lacks is added, so nothing of the part is lost.
        std::vector<Column> ours = ColumnsOf(db, "scenes");
        for (const Column& c : columns) {
            if (Has(ours, c.name)) continue;
            db.Exec(("alter table scenes add column " + Quoted(c.name) +
                     (c.type.empty() ? "" : " " + c.type))
                        .c_str());
            ours.push_back(c);
        }
        std::string list, marks;
        std::vector<std::string> copied;
        for (const Column& c : columns) {
            if (SameName(c.name, kFieldColumns[SceneField::Id].name)) continue;
            copied.push_back(c.name);
            list += ", " + Quoted(c.name);
            marks += ", ?";
        }
        SqliteStatement insert(db, "insert into scenes (id" + list + ") values (?" + marks + ")");
        // The part's sources in the order it made them, each in the order of its positions.
        std::string select = "select cast(s.position as real), s.file";
        for (const std::string& name : copied) select += ", s." + Quoted(name);
        select +=
            " from scenes s join (select file as f, min(cast(id as integer)) as first from "
            "scenes group by file) g on s.file is g.f order by g.first, cast(s.position as "
            "real), cast(s.id as integer)";
        std::map<std::string, std::vector<double>> present;
        std::int64_t next = target_->NextId();
        int added = 0, skipped = 0;
        try {
            SqliteStatement rows(part, select);
            while (rows.Next()) {
                if (stop_) throw Stopped{};
                const double position = rows.Double(0);
                const std::string file(rows.Text(1));
                auto there = present.find(file);
                if (there == present.end())
                    there = present.emplace(file, Positions(db, file)).first;
                const auto near = std::lower_bound(there->second.begin(), there->second.end(),
                                                   position - kSamePosition);
                if (near != there->second.end() && *near < position + kSamePosition) {
                    ++skipped;
                    continue;
                }
                insert.BindInt64(1, next++);
                for (size_t c = 0; c < copied.size(); ++c)
                    insert.BindValue(static_cast<int>(c) + 2, rows.Value(static_cast<int>(c) + 2));
                if (insert.Step() != SQLITE_DONE) insert.Fail();
                sqlite3_reset(insert.get());
                ++added;
            }
        } catch (const DatabaseStatementError& e) {
            throw named(e);
        }
        for (const std::string& file : slicedFiles) Renumber(db, file);
        transaction.Commit();
        added_ += added;
        present_ += skipped;
        WriteRecord(
            out_, "merged",
            {{"part", std::to_string(index)},
             {"added", std::to_string(added)},
             {"present", std::to_string(skipped)},
             {"progress", NumberText(static_cast<double>(index) / options_.sources.size())}});
    }

    static std::vector<double> Positions(SqliteConnection& db, const std::string& file) {
        std::vector<double> positions;
        SqliteStatement find(db, "select cast(position as real) from scenes where file = ?");
        find.BindText(1, file);
        while (find.Next()) positions.push_back(find.Double(0));
        std::sort(positions.begin(), positions.end());
        return positions;
    }

    // The scenes of a source made in slices numbered along the whole source, as one run
    // numbers them; a title someone wrote is left as it is.
    static void Renumber(SqliteConnection& db, const std::string& file) {
        std::vector<std::pair<std::int64_t, std::string>> titles;
        {
            SqliteStatement rows(db,
                                 "select rowid, title from scenes where file = ? order by "
                                 "cast(position as real), cast(id as integer)");
            rows.BindText(1, file);
            while (rows.Next()) titles.emplace_back(rows.Int64(0), std::string(rows.Text(1)));
        }
        SqliteStatement update(db, "update scenes set title = ? where rowid = ?");
        for (size_t k = 0; k < titles.size(); ++k) {
            const std::string wanted = SceneTitle(file, k + 1);
            if (titles[k].second == wanted || !IsNumberedTitle(titles[k].second, file)) continue;
            update.BindText(1, wanted);
            update.BindInt64(2, titles[k].first);
            if (update.Step() != SQLITE_DONE) update.Fail();
            sqlite3_reset(update.get());
        }
    }

    const SectoOptions& options_;
    const std::atomic<bool>& stop_;
    std::FILE* out_;
    std::FILE* err_;
    std::unique_ptr<SceneStore> target_;
    int added_ = 0, present_ = 0, failed_ = 0;
};

}  // namespace

int RunMerge(const SectoOptions& options, const std::atomic<bool>& stop, std::FILE* out,
             std::FILE* err) {
    return Merge(options, stop, out, err).Go();
}

}  // namespace orvanta::secto
