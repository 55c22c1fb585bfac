#include "SceneMerge.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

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

// The part attached to the database's connection as "part" for as long as this lives (outside
// any transaction: SQLite attaches and detaches only there).
class Attached {
  public:
    Attached(SqliteConnection& db, const std::string& path) : db_(db) {
        SqliteStatement attach(db, "attach database ? as part");
        attach.BindText(1, path);
        if (attach.Step() != SQLITE_DONE) attach.Fail();
    }
    ~Attached() { sqlite3_exec(db_.get(), "detach database part", nullptr, nullptr, nullptr); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

  private:
    SqliteConnection& db_;
};

// Interrupts the connection's statement when `stop` is raised, for as long as this lives.
class StopCheck {
  public:
    StopCheck(SqliteConnection& db, const std::atomic<bool>& stop) : db_(db) {
        // Every this many virtual machine steps: a few milliseconds' work.
        constexpr int kSteps = 10000;
        sqlite3_progress_handler(
            db.get(), kSteps,
            [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(&stop));
    }
    ~StopCheck() { sqlite3_progress_handler(db_.get(), 0, nullptr, nullptr); }
    StopCheck(const StopCheck&) = delete;
    StopCheck& operator=(const StopCheck&) = delete;

  private:
    SqliteConnection& db_;
};

class Merge {
  public:
    Merge(const SectoOptions& options, const std::atomic<bool>& stop, RunOutput& out)
        : options_(options), stop_(stop), out_(out) {}

    int Go() {
        const auto started = Clock::now();
        const std::string database = Absolute(options_.database);
        try {
            WriterLock lock(database);
            if (!Take(lock, [&] {
                    out_.Record("wait", {{"database", database}});
                    out_.Say("secto: another secto is writing into %s; waiting\n",
                             database.c_str());
                })) {
                out_.Say(stop_ ? "secto: stopped while waiting; nothing was merged\n"
                               : "secto: another secto is writing into %s; nothing was "
                                 "merged (--no-wait)\n",
                         database.c_str());
                return stop_ ? kExitStopped : kExitNothingDone;
            }
            target_ = std::make_unique<SceneStore>(database, false, std::move(lock));
        } catch (const StoreError& e) {
            out_.Say("secto: %s\n", e.what());
            return kExitNothingDone;
        }
        const size_t parts = options_.sources.size();
        out_.Record("start", {{"parts", std::to_string(parts)}, {"database", database}});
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
        out_.Record(
            "end",
            {{"added", std::to_string(added_)},
             {"present", std::to_string(present_)},
             {"failed", std::to_string(failed_)},
             {"seconds", NumberText(std::chrono::duration<double>(Clock::now() - started).count())},
             {"cpu", NumberText(CpuSeconds())}});
        if (stop_) {
            out_.Say("secto: stopped; the parts merged so far stay in the database\n");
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
        return lock.TakeWaiting(stop_);
    }

    void Failed(size_t index, const std::string& path, const std::string& reason) {
        ++failed_;
        out_.Record("failed",
                    {{"part", std::to_string(index)}, {"file", path}, {"reason", reason}});
        out_.Say("secto: part skipped: %s\n", reason.c_str());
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
                out_.Record("wait", {{"part", std::to_string(index)}, {"file", path}});
                out_.Say("secto: another secto is writing into %s; waiting\n", path.c_str());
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
        out_.Record("part", {{"part", std::to_string(index)},
                             {"of", std::to_string(options_.sources.size())},
                             {"file", path},
                             {"scenes", std::to_string(count)}});

        SqliteConnection& db = target_->Connection();
        // The part is read through the database's own connection, so that SQLite copies each
        // row (clip included) page by page in one statement, without handing values across.
        std::optional<Attached> attached;
        try {
            attached.emplace(db, path);
        } catch (const DatabaseStatementError& e) {
            throw named(e);
        }
        SqliteTransaction transaction(db);
        // A column the part has and the database lacks is added, so nothing of the part is lost.
        std::vector<Column> ours = ColumnsOf(db, "scenes");
        for (const Column& c : columns) {
            if (Has(ours, c.name)) continue;
            db.Exec(("alter table main.scenes add column " + Quoted(c.name) +
                     (c.type.empty() ? "" : " " + c.type))
                        .c_str());
            ours.push_back(c);
        }
        // Which rows go in, with their new ids: decided from the positions alone. The part's
        // sources in the order it made them, each in the order of its positions.
        db.Exec(
            "create temp table if not exists merge_rows (id integer primary key, part_row "
            "integer not null)");
        db.Exec("delete from temp.merge_rows");
        std::vector<std::pair<std::string, double>> merged;  // (file, position) of rows added
        std::int64_t next = target_->NextId();
        int added = 0, skipped = 0;
        try {
            SqliteStatement plan(db, "insert into temp.merge_rows (id, part_row) values (?, ?)");
            // One pass over the part's table: with clips beside them, its rows fill whole
            // pages, and a join with its own grouping read the table once per source.
            SqliteStatement rows(part,
                                 "select rowid, cast(position as real), file, min(cast(id as "
                                 "integer)) over (partition by file) as first from scenes order "
                                 "by first, cast(position as real), cast(id as integer)");
            const auto& present = Present(db);
            while (rows.Next()) {
                if (stop_) throw Stopped{};
                const double position = rows.Double(1);
                const std::string file(rows.Text(2));
                if (const auto there = present.find(file); there != present.end()) {
                    const auto near = std::lower_bound(there->second.begin(), there->second.end(),
                                                       position - kSamePosition);
                    if (near != there->second.end() && *near < position + kSamePosition) {
                        ++skipped;
                        continue;
                    }
                }
                if (rows.ColumnType(2) != SQLITE_NULL) merged.emplace_back(file, position);
                plan.BindInt64(1, next++);
                plan.BindInt64(2, rows.Int64(0));
                if (plan.Step() != SQLITE_DONE) plan.Fail();
                sqlite3_reset(plan.get());
                ++added;
            }
            std::string list;
            for (const Column& c : columns)
                if (!SameName(c.name, FieldColumnName(SceneField::Id)))
                    list += ", " + Quoted(c.name);
            std::string from;
            for (const Column& c : columns)
                if (!SameName(c.name, FieldColumnName(SceneField::Id)))
                    from += ", s." + Quoted(c.name);
            SqliteStatement copy(db, "insert into main.scenes (id" + list + ") select r.id" + from +
                                         " from temp.merge_rows r join part.scenes s on "
                                         "s.rowid = r.part_row order by r.id");
            // A signal ends the copy between rows; the transaction is then rolled back.
            const StopCheck check(db, stop_);
            const int status = copy.Step();
            if (stop_) throw Stopped{};
            if (status != SQLITE_DONE) copy.Fail();
        } catch (const DatabaseStatementError& e) {
            throw named(e);
        }
        db.Exec("delete from temp.merge_rows");
        for (const std::string& file : slicedFiles) Renumber(db, file);
        transaction.Commit();
        for (auto& [file, position] : merged) {
            std::vector<double>& positions = (*positions_)[file];
            positions.insert(std::upper_bound(positions.begin(), positions.end(), position),
                             position);
        }
        added_ += added;
        present_ += skipped;
        out_.Record("merged", {{"part", std::to_string(index)},
                               {"added", std::to_string(added)},
                               {"present", std::to_string(skipped)},
                               {"progress",
                                NumberText(static_cast<double>(index) / options_.sources.size())}});
    }

    // The positions of the database's scenes by file, read once for the whole merge (each read
    // passes over every row) and kept up to date with the parts merged.
    const std::map<std::string, std::vector<double>>& Present(SqliteConnection& db) {
        if (positions_) return *positions_;
        positions_.emplace();
        SqliteStatement find(
            db, "select file, cast(position as real) from main.scenes where file is not null");
        while (find.Next()) (*positions_)[std::string(find.Text(0))].push_back(find.Double(1));
        for (auto& [file, positions] : *positions_) std::sort(positions.begin(), positions.end());
        return *positions_;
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
    RunOutput& out_;
    std::unique_ptr<SceneStore> target_;
    std::optional<std::map<std::string, std::vector<double>>> positions_;
    int added_ = 0, present_ = 0, failed_ = 0;
};

}  // namespace

int RunMerge(const SectoOptions& options, const std::atomic<bool>& stop, RunOutput& out) {
    return Merge(options, stop, out).Go();
}

}  // namespace orvanta::secto
