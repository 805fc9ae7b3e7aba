#pragma once
#include <QString>

namespace st::db {

// A DB_Name without a path separator ('\' or '/') names a file in the current
// directory; any other name is used unchanged.
QString ResolveDbPath(const QString& dbName, const QString& currentDir);

// An Access (Jet or ACE) database file, by its header: the program cannot
// open one, the importer converts it.
bool LooksLikeAccessFile(const QString& path);

}  // namespace st::db
