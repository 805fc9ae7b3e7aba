#pragma once
#include <QString>
#include <QVariant>

namespace st::db {
class Database;
}

namespace st::detail {

// Who writes, as it stands at the moment of the write (not when the buttons
// were shown): the logged-in expert's id and the picture-editing right.
struct CommentRights {
    int expertId = -2;     // login_id; <= 0 when no expert is logged in
    bool editAll = false;  // showPicEdit: additional notes and anybody's comments
    // Whether rows of `owner` (an expert id; 0 for additional notes) may be
    // written or deleted.
    bool mayWrite(int owner) const { return editAll || (owner > 0 && owner == expertId); }
};

// One annotation as its frame saves it.
struct CommentWrite {
    int commentId = 0;  // the row to change; <= 0 or a vanished row: a new row
    int entryId = 0;
    int expertId = 0;   // owner of a new row (0: an additional note)
    QVariant richText;  // RTF bytes, NULL for an empty editor
    QString plainText;  // the editor's plain text
    bool showInKids = true;
};

// The first 140 characters of a plain text on one line (controls as blanks).
QString MakeCommentHead(const QString& plain);

// Writes the row inside one write transaction, its new key taken there, with
// plain_text, plain_head and mk_date (now) made from the text. Returns the
// row's comment_id; 0 when nothing was stored (a new row with no text).
// Throws DbError when the rights do not allow it or the write fails.
int SaveComment(st::db::Database& db, const CommentWrite& w, const CommentRights& rights);

// Deletes the row (when it is there) inside one write transaction; throws
// DbError when the rights do not allow it.
void DeleteComment(st::db::Database& db, int commentId, const CommentRights& rights);

}  // namespace st::detail
