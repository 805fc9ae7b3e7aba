#pragma once
#include <QByteArray>
#include <QString>

namespace st::app {

// Writes bytes to path through a temporary file renamed into place, so a
// failed write (a read-only folder, a full disk) leaves any old file as it
// was and no half-written one. False with *error on failure.
bool WriteFileSafely(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace st::app
