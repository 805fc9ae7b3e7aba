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

// A picture origin with its tab icon (the stored bitmap, empty when none).
struct PictureOrigin {
    int id = 0;
    QString name;
    QByteArray icon;
};

// The origins shown as tabs, in key order; rows with a negative id are left
// out. Empty when the database has no origin table.
QList<PictureOrigin> ReadPictureOrigins(st::db::Database& db);

// The placeholder metafiles of the resource set.
enum class Placeholder { None, NoPictures, SeeSubb, NoOrig };
QString PlaceholderName(Placeholder p);  // the resource name, empty for None
// The placeholder's metafile from the current resource set (a language module
// may replace it); null when the set has none.
Picture PlaceholderPicture(Placeholder p);

struct PictureTab {
    int pictureId = 0;
    QString title;
    std::optional<int> originId;
};

// What a pictures page shows for an entry.
struct PictureListing {
    bool entryFound = false;
    QString entryTitle;
    int pictureKey = 0;
    int ownerId = -1;  // the entry whose pictures are listed, -1 for none
    QList<PictureTab> tabs;
    Placeholder placeholder = Placeholder::None;
};

struct ListingOptions {
    // The selected origin tab's id; none (or 0) lists every picture.
    std::optional<int> originFilter;
    // False when the database has no origins: the query without them.
    bool withOrigins = true;
    // Untitled pictures get this word and their number ("Picture 2").
    QString untitledWord = QStringLiteral("Picture ");
};

// The pictures shown for entry `nid`: its own, or those of its nearest
// ancestor that has some; otherwise the placeholder its Picture_key asks for.
// Database errors propagate.
PictureListing ListPictures(st::db::Database& db, int nid, const ListingOptions& options);

// One stored picture.
struct StoredPicture {
    bool found = false;
    int entryId = 0;
    QString title, caption, ext;
    QByteArray bytes;
    std::optional<int> originId;
    PictureKind kind() const { return KindForExtension(ext); }
};
StoredPicture LoadStoredPicture(st::db::Database& db, int pictureId);

// The save dialog's filter ("Bitmaps (*.bmp);;All files (*)") and default
// suffix for a kind; empty for kinds that cannot be saved.
struct SaveFilter {
    QString filter;
    QString suffix;
};
SaveFilter SaveFilterFor(PictureKind kind);

}  // namespace st::pictures
