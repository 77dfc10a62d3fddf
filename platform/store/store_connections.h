// Connections to the settings store kept open between uses. A new connection costs a file open,
// two pragmas and a parse of the schema at its first statement, which is more than the write it
// carries: a queue saved once per queued video spent most of its time there. A kept connection is
// handed to one user at a time, and only to a user of the same file as it is on disk now (not a
// file put in its place).
#pragma once

#include <string>

struct sqlite3;

namespace zephyra::store_connections {

// An idle connection to `file`, set up as when it was adopted; nullptr when none is kept.
sqlite3* take(const std::string& file);

// A connection set up for `file`: from now on it is kept when given back clean.
void adopt(sqlite3* db, const std::string& file);

// Keeps the connection for a later take when it was adopted and is clean (no transaction open,
// no statement midway); else closes it. Only a few are kept: the oldest goes first.
void give_back(sqlite3* db) noexcept;

// Closes every idle connection. Every close here folds the write-ahead log into the database
// file and empties it, also while other programs have the store open. Run at the process's end
// too, after which a connection given back is closed, not kept.
void close_idle() noexcept;

}  // namespace zephyra::store_connections
