#pragma once
// One transaction, rolled back unless committed: a failure part way leaves the file as it was and
// no transaction open to swallow every later change on the connection.
namespace orvanta {

class SqliteConnection;

class SqliteTransaction {
  public:
    enum class Lock {
        Write,  // BEGIN IMMEDIATE: the write lock is taken before anything is read for the change
        Read,   // BEGIN: every statement inside reads the same state of the file
    };
    // Throws DatabaseStatementError with SQLite's message ("database is locked", ...).
    explicit SqliteTransaction(SqliteConnection& db, Lock lock = Lock::Write);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Throws DatabaseStatementError; the destructor then rolls back.
    void Commit();

  private:
    SqliteConnection& db_;
};

}  // namespace orvanta
