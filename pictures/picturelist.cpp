/*
 * Reads the picture tables of the database: the origin list, the tabs an entry shows, and the
 * fields of one stored picture. ListPictures looks up the entry, then climbs its Parent_ID chain
 * until some entry has rows in List_pictures, and turns those rows into titled tabs filtered by
 * origin. When nothing is listed, it names a placeholder, which PlaceholderPicture loads as an EMF
 * resource. SaveFilterFor supplies the file-dialog filter and default suffix for saving a picture
 * of a given kind.
 */
#include "pictures/picturelist.h"

#include <QFileInfo>
#include <QSet>

#include "app/core/resourceset.h"
#include "db/database.h"
#include "db/query.h"
#include "db/schema.h"

namespace st::pictures {

using st::db::Database;
using st::db::Query;
using st::db::Statement;

QList<PictureOrigin> ReadPictureOrigins(Database& db) {
    QList<PictureOrigin> origins;
    // A database without the origins table yields an empty list, and rows with negative IDs are
    // skipped.
    if (!db.hasTable(st::db::tables::PictureOrigins)) return origins;
    Statement st(db.handle(), QStringLiteral("select PictureOrigin_ID, PictureOrigin, "
                                             "PictureOrigin_ico from PictureOrigins "
                                             "order by PictureOrigin_ID"));
    while (st.step()) {
        const int id = st.intValue(0);
        if (id < 0) continue;
        origins.append({id, st.textValue(1), st.value(2).toByteArray()});
    }
    return origins;
}

QString PlaceholderName(Placeholder p) {
    switch (p) {
        case Placeholder::NoPictures:
            return QStringLiteral("NoPictures");
        case Placeholder::SeeSubb:
            return QStringLiteral("SeeSubb");
        case Placeholder::NoOrig:
            return QStringLiteral("NoOrig");
        case Placeholder::None:
            break;
    }
    return QString();
}

Picture PlaceholderPicture(Placeholder p) {
    if (p == Placeholder::None) return Picture();
    // Looked up by name in the METAFILE group of the current resource set; decode errors are
    // dropped and yield a null Picture.
    const auto bytes =
        st::app::ResourceSet::current().find(QStringLiteral("METAFILE"), PlaceholderName(p));
    if (!bytes) return Picture();
    QString error;
    return DecodePicture(*bytes, QStringLiteral(".emf"), &error);
}

PictureListing ListPictures(Database& db, int nid, const ListingOptions& options) {
    PictureListing out;
    // A non-positive ID returns the listing untouched.
    if (nid <= 0) return out;
    Statement entry(db.handle(), QStringLiteral("select Parent_ID, Picture_key, List_Title "
                                                "from List_Entries where Entry_ID=?"));
    entry.bind(1, nid);
    if (!entry.step()) return out;
    out.entryFound = true;
    out.pictureKey = entry.intValue(1);
    out.entryTitle = entry.value(2).toString();

    Query pictures(&db);
    if (options.withOrigins) {
        pictures.addSQL(QStringLiteral("select picture_id, PictureTitle, PictureOrigin_ID"));
        pictures.addSQL(QStringLiteral(" from List_pictures"));
    } else {
        pictures.addSQL(QStringLiteral("select picture_id, PictureTitle from List_pictures"));
    }
    pictures.addSQL(QStringLiteral("where entry_id=:eid"));

    // The nearest entry upwards that has pictures; a damaged parent chain
    // that loops ends the walk instead of running forever.
    QSet<int> seen;
    int current = nid;
    QVariant parent = entry.value(0);
    // Example: entry 5 has no pictures and its parent 3 has some. The first pass closes the empty
    // query, the second leaves it open, and current ends at 3, which becomes ownerId.
    for (;;) {
        seen.insert(current);
        pictures.setParam(QStringLiteral("eid"), current);
        pictures.open();
        // Leaving the query open on rows is how a hit is signalled to the code after the loop.
        if (!pictures.eof()) break;
        pictures.close();
        const int up = parent.isNull() ? 0 : parent.toInt();
        // Stops at the root, at an entry already visited, or at a parent that no longer exists,
        // with the query closed.
        if (up <= 0 || seen.contains(up)) break;
        entry.reset();
        entry.bind(1, up);
        if (!entry.step()) break;
        current = up;
        parent = entry.value(0);
    }
    if (!pictures.isOpen()) {
        // An entry that has a picture key but no pictures anywhere up its chain points to its
        // subentries.
        out.placeholder = out.pictureKey != 0 ? Placeholder::SeeSubb : Placeholder::NoPictures;
        return out;
    }
    out.ownerId = current;
    // Origin 0 (or none selected, or no origins at all) lists every picture.
    const int filter = options.withOrigins ? options.originFilter.value_or(0) : 0;
    // Every untitled row counts, also those the filter leaves out.
    int untitled = 0;
    for (; !pictures.eof(); pictures.next()) {
        PictureTab tab;
        tab.pictureId = pictures.intField(0);
        tab.title = pictures.field(1).toString().trimmed();
        // Example: with untitledWord "Picture ", the second untitled row is titled "Picture 2"
        // whether or not the first was filtered out.
        if (tab.title.isEmpty()) tab.title = options.untitledWord + QString::number(++untitled);
        if (options.withOrigins && !pictures.field(2).isNull())
            tab.originId = pictures.field(2).toInt();
        if (filter == 0 || tab.originId == filter) out.tabs.append(tab);
    }
    pictures.close();
    // Rows existed, but the origin filter removed them all.
    if (out.tabs.isEmpty()) out.placeholder = Placeholder::NoOrig;
    return out;
}

StoredPicture LoadStoredPicture(Database& db, int pictureId) {
    StoredPicture p;
    // When the column is missing, the query selects null in its place, so column 5 always exists
    // and originId keeps its default.
    const bool origins = db.hasColumn(st::db::tables::Pictures, QStringLiteral("PictureOrigin_ID"));
    Statement st(db.handle(),
                 QStringLiteral("select Entry_ID, PictureTitle, PictureCaption, PictureExt, "
                                "Picture, %1 from List_pictures where Picture_ID=?")
                     .arg(origins ? QStringLiteral("PictureOrigin_ID") : QStringLiteral("null")));
    st.bind(1, pictureId);
    // When no row matches, the picture is returned before found is set.
    if (!st.step()) return p;
    p.found = true;
    p.entryId = st.intValue(0);
    p.title = st.textValue(1);
    p.caption = st.textValue(2);
    p.ext = st.textValue(3).trimmed();
    p.bytes = st.value(4).toByteArray();
    if (!st.value(5).isNull()) p.originId = st.intValue(5);
    return p;
}

// Each kind gets a file-dialog filter string and a default suffix; None gets an empty SaveFilter.
SaveFilter SaveFilterFor(PictureKind kind) {
    switch (kind) {
        case PictureKind::Bitmap:
            return {QStringLiteral("Bitmaps (*.bmp);;All files (*)"), QStringLiteral("bmp")};
        case PictureKind::Metafile:
            return {QStringLiteral("Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;All files (*)"),
                    QStringLiteral("emf")};
        case PictureKind::Icon:
            return {QStringLiteral("Icons (*.ico);;All files (*)"), QStringLiteral("ico")};
        case PictureKind::Jpeg:
            return {
                QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;All files (*)"),
                QStringLiteral("jpg")};
        case PictureKind::None:
            break;
    }
    return {};
}

}  // namespace st::pictures
