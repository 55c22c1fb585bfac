#pragma once
// What the SQLite layer and the scene database throw. Each carries SQLite's own message
// (sqlite3_errmsg) or the system's reason; the windows choose what the user sees.
#include <stdexcept>

namespace orvanta {

// The file could not be opened as a database (missing, unreadable, locked, not SQLite).
struct DatabaseOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A statement could not be prepared or run (no table `scenes`, a missing column, read-only, ...).
struct DatabaseStatementError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Reading rows or a clip failed part way (a damaged page, a clip file that cannot be written).
struct DatabaseReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A clip file could not be made or written (the system's reason); the database itself is fine.
struct ClipFileError : DatabaseReadError {
    using DatabaseReadError::DatabaseReadError;
};
// The scene's row is no longer in the table: the list showed it, so another program deleted it
// since. Nothing was changed.
struct SceneGoneError : DatabaseStatementError {
    SceneGoneError()
        : DatabaseStatementError(
              "The scene is no longer in the database: another program deleted it") {}
};
// A key's id is held by several rows, so nothing can tell which one is meant. Nothing was
// changed. A statement that cannot be run as asked, so it is caught as one too.
struct AmbiguousSceneError : DatabaseStatementError {
    using DatabaseStatementError::DatabaseStatementError;
};

}  // namespace orvanta
