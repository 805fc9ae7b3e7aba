/*
 * Turns a database name into a file path, and recognises Access databases by their header: a zero
 * first byte, then a Jet or ACE signature at offset 4.
 */
#include "db/connstring.h"

#include <QFile>

namespace st::db {

QString ResolveDbPath(const QString& dbName, const QString& currentDir) {
    if (dbName.contains(u'\\') || dbName.contains(u'/')) return dbName;
    return currentDir + u'/' + dbName;
}

bool LooksLikeAccessFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(32);
    return head.size() >= 19 && head.at(0) == 0 &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

}  // namespace st::db
