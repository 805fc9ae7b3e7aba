/*
 * Writes and deletes rows of the Comments table. Each write runs in its own transaction and is
 * checked against CommentRights as they stand at that moment. SaveComment either edits the row
 * found by its key or inserts one with a key taken inside the transaction. It then sets the
 * derived columns from the editor's text. requireRight throws DbError before any field is written,
 * so a refused write never reaches the commit.
 */
#include "detail/commentstore.h"

#include <QDateTime>

#include "db/database.h"
#include "db/tablecursor.h"
#include "text/fold.h"

namespace st::detail {

namespace {

const QString kTable = QStringLiteral("Comments");

// Example: with rights {expertId 5, editAll false}, owner 5 passes, while owner 7 and owner 0
// (additional notes) throw, each with its own message.
void requireRight(const CommentRights& rights, int owner) {
    if (!rights.mayWrite(owner))
        throw st::db::DbError(
            owner == 0 ? QStringLiteral("Only a user with the picture-editing right may change "
                                        "additional notes; nothing was saved.")
                       : QStringLiteral("This comment belongs to another expert; nothing was "
                                        "changed."));
}

}  // namespace

// Example: "a\nb" becomes "a b". The length stays the same and nothing is trimmed.
QString MakeCommentHead(const QString& plain) {
    QString head = plain.left(140);
    for (QChar& c : head)
        if (c.unicode() < 32) c = u' ';
    return head;
}

int SaveComment(st::db::Database& db, const CommentWrite& w, const CommentRights& rights) {
    st::db::Transaction tr(db);
    st::db::TableCursor t(&db, kTable);
    const bool exists = w.commentId > 0 && t.findKey({w.commentId});
    // A new row with blank plain text and null rich text stores nothing and returns 0. This
    // happens before any rights check, so no error is raised.
    if (!exists && w.plainText.trimmed().isEmpty() && w.richText.isNull()) return 0;
    int id = w.commentId;
    if (exists) {
        // For an existing row, the stored owner decides the right, not w.expertId.
        requireRight(rights, t.field(QStringLiteral("expert_id")).toInt());
        t.edit();
    } else {
        requireRight(rights, w.expertId);
        id = int(st::db::NextKey(db, kTable, QStringLiteral("comment_id")));
        t.insert();
        t.setField(QStringLiteral("comment_id"), id);
        t.setField(QStringLiteral("entry_id"), w.entryId);
        t.setField(QStringLiteral("expert_id"), w.expertId);
    }
    t.setField(QStringLiteral("rich_text"), w.richText);
    t.setField(QStringLiteral("plain_text"), st::text::MakePlaneString(u' ' + w.plainText + u' '));
    t.setField(QStringLiteral("plain_head"), MakeCommentHead(w.plainText));
    // This format sorts as text in time order, which the comments page's "order by mk_date" relies
    // on.
    t.setField(QStringLiteral("mk_date"),
               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    t.setField(QStringLiteral("show_in_kids"), w.showInKids ? 1 : 0);
    t.post();
    // Reached only when every step above returned; a throw skips the commit.
    tr.commit();
    return id;
}

void DeleteComment(st::db::Database& db, int commentId, const CommentRights& rights) {
    // A non-positive key, or a row that is already gone, returns quietly without any rights check.
    if (commentId <= 0) return;
    st::db::Transaction tr(db);
    st::db::TableCursor t(&db, kTable);
    if (!t.findKey({commentId})) return;
    requireRight(rights, t.field(QStringLiteral("expert_id")).toInt());
    t.remove();
    tr.commit();
}

}  // namespace st::detail
