#pragma once
#include <sqlite3.h>

namespace st::db {

// What a per-connection copy of table data was loaded from: the file's
// data_version (changed by other connections' commits) and this
// connection's own change count. A copy is good while both stay the same.
struct FileStamp {
    sqlite3_int64 version = -1;
    sqlite3_int64 changes = -1;

    static FileStamp of(sqlite3* db) {
        FileStamp s;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            s.version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        s.changes = sqlite3_total_changes64(db);
        return s;
    }
    bool operator==(const FileStamp&) const = default;
};

}  // namespace st::db
