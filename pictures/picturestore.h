#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "pictures/picture.h"

namespace st::db {
class Database;
}

namespace st::pictures {

// Picture files larger than this are refused: a stored picture is read
// whole whenever it is shown.
inline constexpr qint64 kMaxPictureFileBytes = 16 * 1024 * 1024;

// A picture file as it will be stored: its own bytes and extension, and the
// picture our decoder made of them.
struct PictureFile {
    QByteArray bytes;
    QString ext;  // with its dot, as the file name has it
    Picture picture;
};
// Reads and decodes a picture file. Nothing with *error when it cannot be
// read, is too large, has no known kind or does not decode.
std::optional<PictureFile> ReadPictureFile(const QString& path, QString* error);

// The text as a field of the declared size takes it: from size 5 up a text
// of at least `size` characters is cut to size - 1; size 0 means no limit.
QString SetFieldCut(int size, const QString& text);
// The size declared for a text column ("varchar(60)", "text(50)"), 0 when
// none is declared.
int DeclaredSize(st::db::Database& db, const QString& table, const QString& column);

// What the edit dialog stores for one picture.
struct PictureRecord {
    int entryId = 0;
    QString title, caption, ext;
    QByteArray bytes;
    std::optional<int> originId;
};

// Entries that got their first own picture or lost their last one: the
// tree's picture icons follow these.
struct MarkChanges {
    QList<int> gained;
    QList<int> lost;
};

struct StoreResult {
    int pictureId = 0;
    QString title;  // the stored title, trimmed
    MarkChanges marks;
};

// Each of these is one write transaction: the row and every Picture_key it
// changes are written together or not at all. Database errors propagate
// (a read-only file, another instance holding the lock too long).
StoreResult AddPicture(st::db::Database& db, const PictureRecord& record);
// Stores the record over picture `pictureId` (the picture moves to
// record.entryId); nothing when the row is gone.
std::optional<StoreResult> ChangePicture(st::db::Database& db, int pictureId,
                                         const PictureRecord& record);
// Nothing when the row is gone.
std::optional<MarkChanges> DeletePicture(st::db::Database& db, int pictureId);

// The marker rules, inside an open write transaction. The first picture of
// an entry marks it 1 and its unmarked ancestors 2; when its last one goes
// it keeps 2 while a child is marked, and the 2s above it that no other
// child holds up are cleared.
void MarkFirstPicture(st::db::Database& db, int entryId);
void MarkLastPictureGone(st::db::Database& db, int entryId);

}  // namespace st::pictures
