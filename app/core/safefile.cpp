/*
 * Writes the bytes through QSaveFile and, on failure, reports the file's absolute native path
 * together with Qt's error string.
 */
#include "app/core/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace st::app {

bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    // A short write also counts as failure, so commit is reached only after the whole array has
    // been written.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2")
                         .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                              f.errorString());
        return false;
    }
    return true;
}

}  // namespace st::app
