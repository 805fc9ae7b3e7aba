/*
 * Stores pictures in List_pictures and keeps the Picture_key marks of List_Entries in step with
 * them. AddPicture, ChangePicture and DeletePicture each open a transaction, write the row, then
 * call Remark for every entry whose own pictures may have changed; Remark calls MarkFirstPicture
 * or MarkLastPictureGone, which walk up the Parent_ID chain, and records the entries whose
 * own-picture mark appeared or went in MarkChanges. Optional columns (Picture_key,
 * PictureOrigin_ID) are looked up on each call, so databases without them are written without
 * those parts. ReadPictureFile, SetFieldCut and DeclaredSize check and shape the data before it is
 * stored.
 */
#include "pictures/picturestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "db/database.h"
#include "db/schema.h"

namespace st::pictures {

using st::db::Database;
using st::db::DbError;
using st::db::Statement;

namespace {

// count(*) always returns one row, so step is not checked.
int OwnPictureCount(Database& db, int entryId) {
    Statement st(db.handle(),
                 QStringLiteral("select count(*) from List_pictures where Entry_ID=?"));
    st.bind(1, entryId);
    st.step();
    return st.intValue(0);
}

// Parent and mark of an entry; nothing when the entry is missing.
struct EntryMark {
    int parent = 0;
    int key = 0;
};
std::optional<EntryMark> ReadMark(Database& db, int entryId) {
    Statement st(
        db.handle(),
        QStringLiteral("select Parent_ID, Picture_key from List_Entries where Entry_ID=?"));
    st.bind(1, entryId);
    if (!st.step()) return std::nullopt;
    // A null Parent_ID reads as 0, which ends the ancestor walks.
    return EntryMark{st.value(0).isNull() ? 0 : st.intValue(0), st.intValue(1)};
}

void WriteMark(Database& db, int entryId, int key) {
    Statement st(db.handle(),
                 QStringLiteral("update List_Entries set Picture_key=? where Entry_ID=?"));
    st.bind(1, key);
    st.bind(2, entryId);
    st.step();
}

bool AnyChildMarked(Database& db, int entryId) {
    Statement st(db.handle(), QStringLiteral("select 1 from List_Entries where Parent_ID=? and "
                                             "Picture_key<>0 limit 1"));
    st.bind(1, entryId);
    // True when at least one child has a nonzero mark; limit 1 stops at the first.
    return st.step();
}

bool HasMarks(Database& db) {
    // Without the column no marks are kept and Remark does nothing.
    return db.hasColumn(st::db::tables::Entries, QStringLiteral("Picture_key"));
}

// After the pictures of `entryId` changed: the marks follow its own count.
void Remark(Database& db, int entryId, MarkChanges& changes) {
    if (!HasMarks(db)) return;
    const std::optional<EntryMark> m = ReadMark(db, entryId);
    if (!m) return;
    // Only crossing zero counts: adding a second picture leaves key 1 and reports nothing.
    const bool own = OwnPictureCount(db, entryId) > 0;
    // Covers keys 0 and 2, so an entry marked 2 for a child becomes 1 when it gets its own
    // picture.
    if (own && m->key != 1) {
        MarkFirstPicture(db, entryId);
        changes.gained.append(entryId);
    } else if (!own && m->key == 1) {
        MarkLastPictureGone(db, entryId);
        changes.lost.append(entryId);
    }
}

// The row's columns from the record, cut to their declared sizes.
void BindRecord(Database& db, Statement& st, const PictureRecord& r, bool origins) {
    const QString& t = st::db::tables::Pictures;
    st.bind(QStringLiteral(":eid"), r.entryId);
    // Each text is cut to its column's declared size; e.g. a 70-character caption in varchar(60)
    // keeps 59 characters.
    st.bind(QStringLiteral(":caption"),
            SetFieldCut(DeclaredSize(db, t, QStringLiteral("PictureCaption")), r.caption));
    st.bind(QStringLiteral(":title"),
            SetFieldCut(DeclaredSize(db, t, QStringLiteral("PictureTitle")), r.title));
    st.bind(QStringLiteral(":ext"),
            SetFieldCut(DeclaredSize(db, t, QStringLiteral("PictureExt")), r.ext));
    st.bind(QStringLiteral(":pict"), r.bytes);
    // A record without an origin binds null; the parameter is bound only when the statement has
    // the column.
    if (origins)
        st.bind(QStringLiteral(":origin"), r.originId ? QVariant(*r.originId) : QVariant());
}

void RequireData(const PictureRecord& r) {
    // Checked again here: no caller may store a picture without data.
    if (r.bytes.isEmpty()) throw DbError(QStringLiteral("No picture is loaded: nothing was saved"));
    // With the 16 MB limit the message reads "larger than 16 MB".
    if (r.bytes.size() > kMaxPictureFileBytes)
        throw DbError(QStringLiteral("The picture is larger than %1 MB: nothing was saved")
                          .arg(kMaxPictureFileBytes / (1024 * 1024)));
}

QString StoredTitle(Database& db, int pictureId) {
    Statement st(db.handle(),
                 QStringLiteral("select PictureTitle from List_pictures where Picture_ID=?"));
    st.bind(1, pictureId);
    // The title as stored, after any cut, trimmed; empty when the row is missing.
    return st.step() ? st.textValue(0).trimmed() : QString();
}

// The entry a picture belongs to; nothing when the row is gone.
std::optional<int> PictureOwner(Database& db, int pictureId) {
    Statement st(db.handle(),
                 QStringLiteral("select Entry_ID from List_pictures where Picture_ID=?"));
    st.bind(1, pictureId);
    if (!st.step()) return std::nullopt;
    return st.intValue(0);
}

bool HasOrigins(Database& db) {
    return db.hasColumn(st::db::tables::Pictures, QStringLiteral("PictureOrigin_ID"));
}

}  // namespace

std::optional<PictureFile> ReadPictureFile(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    PictureFile out;
    // Keeps the dot, e.g. "a.jpg" gives ".jpg"; a name without a suffix gives an empty extension.
    out.ext = QFileInfo(path).suffix().isEmpty() ? QString() : u'.' + QFileInfo(path).suffix();
    if (KindForExtension(out.ext) == PictureKind::None)
        return fail(
            QStringLiteral("not a picture of a kind this program shows (.bmp, .ico, .jpg, "
                           ".jpeg, .wmf, .emf)"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
    // Read one byte past the limit, so an endless or growing file stops too.
    out.bytes = f.read(kMaxPictureFileBytes + 1);
    if (f.error() != QFileDevice::NoError) return fail(f.errorString());
    // Getting limit + 1 bytes means the file is over the limit, e.g. a 17 MB file is read only to
    // 16 MB plus one byte.
    if (out.bytes.size() > kMaxPictureFileBytes)
        return fail(QStringLiteral("larger than %1 MB").arg(kMaxPictureFileBytes / (1024 * 1024)));
    // An empty file is refused before decoding.
    if (out.bytes.isEmpty()) return fail(QStringLiteral("the file is empty"));
    QString why;
    out.picture = DecodePicture(out.bytes, out.ext, &why);
    if (out.picture.isNull())
        return fail(why.isEmpty() ? QStringLiteral("the picture cannot be read") : why);
    return out;
}

QString SetFieldCut(int size, const QString& text) {
    // Sizes up to 4, 0 included, never cut; e.g. size 10 cuts a 10-character text to 9 and leaves
    // a 9-character one.
    if (size > 4 && text.size() >= size) return text.left(size - 1);
    return text;
}

int DeclaredSize(Database& db, const QString& table, const QString& column) {
    Statement st(db.handle(), QStringLiteral("select type from pragma_table_info(?) "
                                             "where name=? collate nocase"));
    st.bind(1, table);
    st.bind(2, column);
    if (!st.step()) return 0;
    // Only a single number in parentheses counts: "varchar(60)" gives 60, "numeric(10,2)" gives 0;
    // nine digits keep toInt within int.
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d{1,9})\\s*\\)"));
    const QRegularExpressionMatch m = size.match(st.textValue(0));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

StoreResult AddPicture(Database& db, const PictureRecord& record) {
    // Checked before the transaction opens, so a record without usable data writes nothing.
    RequireData(record);
    st::db::Transaction tr(db);
    const bool origins = HasOrigins(db);
    Statement st(db.handle(),
                 origins ? QStringLiteral("insert into List_pictures (Entry_ID, PictureCaption, "
                                          "PictureTitle, PictureExt, Picture, PictureOrigin_ID) "
                                          "values (:eid, :caption, :title, :ext, :pict, :origin)")
                         : QStringLiteral("insert into List_pictures (Entry_ID, PictureCaption, "
                                          "PictureTitle, PictureExt, Picture) "
                                          "values (:eid, :caption, :title, :ext, :pict)"));
    BindRecord(db, st, record, origins);
    st.step();
    StoreResult out;
    // The id of the row just inserted, read inside the same transaction.
    out.pictureId = int(db.lastInsertRowId());
    out.title = StoredTitle(db, out.pictureId);
    // After the insert, so the count already includes the new picture.
    Remark(db, record.entryId, out.marks);
    tr.commit();
    return out;
}

std::optional<StoreResult> ChangePicture(Database& db, int pictureId, const PictureRecord& record) {
    RequireData(record);
    st::db::Transaction tr(db);
    // Read before the update, which may move the picture to another entry.
    const std::optional<int> oldEntry = PictureOwner(db, pictureId);
    if (!oldEntry) return std::nullopt;
    const bool origins = HasOrigins(db);
    Statement st(db.handle(),
                 QStringLiteral("update List_pictures set Entry_ID=:eid, PictureCaption=:caption, "
                                "PictureTitle=:title, PictureExt=:ext, Picture=:pict%1 "
                                "where Picture_ID=:pid")
                     .arg(origins ? QStringLiteral(", PictureOrigin_ID=:origin") : QString()));
    BindRecord(db, st, record, origins);
    st.bind(QStringLiteral(":pid"), pictureId);
    st.step();
    StoreResult out;
    out.pictureId = pictureId;
    out.title = StoredTitle(db, pictureId);
    // A picture taken over from an ancestor moves to the entry shown: the
    // new owner is marked before the old one is looked at, whose mark then
    // sees its marked descendant.
    Remark(db, record.entryId, out.marks);
    // E.g. a parent's only picture moved to its child: the child becomes 1, then the parent,
    // having none left but a marked child, becomes 2.
    if (*oldEntry != record.entryId) Remark(db, *oldEntry, out.marks);
    tr.commit();
    return out;
}

std::optional<MarkChanges> DeletePicture(Database& db, int pictureId) {
    st::db::Transaction tr(db);
    // Read before the delete, since the row is gone afterwards.
    const std::optional<int> entry = PictureOwner(db, pictureId);
    if (!entry) return std::nullopt;
    Statement del(db.handle(), QStringLiteral("delete from List_pictures where Picture_ID=?"));
    del.bind(1, pictureId);
    del.step();
    MarkChanges out;
    // After the delete, so the count covers only the remaining pictures.
    Remark(db, *entry, out);
    tr.commit();
    return out;
}

void MarkFirstPicture(Database& db, int entryId) {
    std::optional<EntryMark> m = ReadMark(db, entryId);
    if (!m) return;
    // Set to 1 whatever the entry's key was.
    WriteMark(db, entryId, 1);
    // Each ancestor still at 0 becomes 2; the walk stops at the first one already nonzero or
    // missing, e.g. C, B at 0, A at 2 sets B to 2 and stops at A.
    for (int p = m->parent; p > 0; p = m->parent) {
        m = ReadMark(db, p);
        if (!m || m->key != 0) break;
        WriteMark(db, p, 2);
    }
}

void MarkLastPictureGone(Database& db, int entryId) {
    std::optional<EntryMark> m = ReadMark(db, entryId);
    if (!m) return;
    // A marked child keeps the entry at 2, and then the ancestors are left alone.
    const int mark = AnyChildMarked(db, entryId) ? 2 : 0;
    WriteMark(db, entryId, mark);
    if (mark != 0) return;
    for (int p = m->parent; p > 0; p = m->parent) {
        m = ReadMark(db, p);
        // An ancestor is cleared only while it is 2 and no child holds it up; the first one held
        // up, marked 1 or missing ends the walk.
        if (!m || m->key != 2 || AnyChildMarked(db, p)) break;
        WriteMark(db, p, 0);
    }
}

}  // namespace st::pictures
