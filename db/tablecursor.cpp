/*
 * TableCursor walks one table in the key order of a named index and edits it row by row. Each read
 * runs a "limit 1" query ordered by the keys and then rowid, and copies the row into row_ under
 * lower-cased names. next() asks for the first row after the current keys and rowid, so no
 * statement stays open between rows. edit() or insert() collect values in changed_, which field()
 * reads over the stored row; post() writes them and reloads the row, and cancel() drops them.
 */
#include "db/tablecursor.h"

#include <sqlite3.h>

namespace st::db {

TableCursor::TableCursor(Database* db, const QString& table, const QString& index)
    : db_(db), table_(table), indexName_(index) {}

TableCursor::~TableCursor() = default;

void TableCursor::setDatabase(Database* db) {
    close();
    db_ = db;
}

void TableCursor::setIndex(const QString& index) {
    // An open cursor reopens under the new index but has no current row afterwards.
    const bool wasOpen = open_;
    close();
    indexName_ = index;
    if (wasOpen) open();
}

QString TableCursor::keyList() const {
    QStringList q;
    for (const QString& k : index_->keys) q << QuoteIdentifier(k);
    return q.join(u',');
}

void TableCursor::open() {
    close();
    if (!db_) throw DbError(QStringLiteral("table %1 has no database connection").arg(table_));
    index_ = FindIndex(table_, indexName_);
    if (!index_)
        throw DbError(QStringLiteral("unknown index %1 of table %2").arg(indexName_, table_));
    if (!db_->hasTable(table_)) throw DbError(QStringLiteral("table %1 not found").arg(table_));
    // The actual spelling of the columns; columnOf resolves names against it without regard to
    // case.
    columns_ = db_->columns(table_);
    for (const QString& k : index_->keys)
        if (!columns_.contains(k, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("table %1 has no key column %2").arg(table_, k));
    // Prepared once per open; post() reuses it to reload the written row.
    byRowSt_ = std::make_unique<Statement>(
        db_->handle(),
        QStringLiteral("select rowid,* from %1 where rowid=?1").arg(QuoteIdentifier(table_)));
    open_ = true;
    hasRow_ = false;
}

void TableCursor::close() {
    walkSt_.reset();
    byRowSt_.reset();
    open_ = false;
    hasRow_ = false;
    row_.clear();
    changed_.clear();
    mode_ = Mode::Browse;
}

bool TableCursor::loadFrom(Statement& st) {
    row_.clear();
    hasRow_ = st.step();
    if (hasRow_) {
        rowid_ = st.value(0).toLongLong();
        for (int i = 1; i < st.columnCount(); ++i)
            row_.insert(st.columnName(i).toLower(), st.value(i));
    }
    // The reset lets the same statement be bound and stepped again on the next read.
    st.reset();
    return hasRow_;
}

// For example, cols (a,b) with values (NULL,5), not inclusive, gives "(a is not null or (a is null
// and (b>?2)))". With no NULL and inclusive, it gives "(a,b)>=(?1,?2)". An inclusive NULL last
// column gives "1", since every value sorts at or after NULL.
QString TableCursor::afterCondition(const QStringList& cols, const QVariantList& values,
                                    bool inclusive) {
    // Index order puts NULL first, as the engine's own order does. A row
    // value comparison against a NULL is NULL and would end the walk, so a
    // NULL among the values spells the comparison out column by column
    // (the plain form keeps the index range scan for the usual case).
    bool anyNull = false;
    for (const QVariant& v : values) anyNull = anyNull || v.isNull();
    const QString last = inclusive ? QStringLiteral(">=") : QStringLiteral(">");
    if (!anyNull) {
        QStringList marks;
        for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?%1").arg(i + 1);
        return QStringLiteral("(%1)%2(%3)").arg(cols.join(u','), last, marks.join(u','));
    }
    QString sql;
    for (qsizetype i = cols.size() - 1; i >= 0; --i) {
        const QString c = cols[i], m = QStringLiteral("?%1").arg(i + 1);
        const bool null = values[i].isNull();
        const QString equal = null ? c + QStringLiteral(" is null") : c + u'=' + m;
        const QString after = null ? c + QStringLiteral(" is not null") : c + u'>' + m;
        if (i == cols.size() - 1)
            sql = inclusive ? (null ? QStringLiteral("1") : c + QStringLiteral(">=") + m) : after;
        else
            sql = QStringLiteral("(%1 or (%2 and (%3)))").arg(after, equal, sql);
    }
    return sql;
}

bool TableCursor::loadAfter(const QVariantList& values, qint64 rowid, bool inclusive) {
    QStringList cols;
    // Only as many key columns as values are used, so a shorter key seeks on a prefix of the
    // index.
    for (qsizetype i = 0; i < values.size(); ++i) cols << QuoteIdentifier(index_->keys[i]);
    QVariantList all = values;
    // With a rowid, the walk resumes strictly after one row, which tells apart rows with equal
    // keys; seek() passes kNoRow.
    if (rowid != kNoRow) {
        cols << QStringLiteral("rowid");
        all << rowid;
    }
    const QString sql =
        QStringLiteral("select rowid,* from %1 where %2 order by %3,rowid limit 1")
            .arg(QuoteIdentifier(table_), afterCondition(cols, all, inclusive), keyList());
    // The text depends on the key count and the NULLs among the values; keep the last.
    if (!walkSt_ || QString::fromUtf8(sqlite3_sql(walkSt_->handle())) != sql)
        walkSt_ = std::make_unique<Statement>(db_->handle(), sql);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (!all[i].isNull()) walkSt_->bind(int(i + 1), all[i]);
    return loadFrom(*walkSt_);
}

bool TableCursor::seek(const QVariantList& key) {
    if (!open_) open();
    cancel();
    // Key values beyond the index's key count are ignored, and an empty key means the first row.
    const qsizetype n = std::min<qsizetype>(key.size(), index_->keys.size());
    if (n == 0) return first();
    // Inclusive: this lands on the first row whose key is at or after the given one, which need
    // not be equal to it.
    return loadAfter(key.mid(0, n), kNoRow, true);
}

bool TableCursor::findKey(const QVariantList& key) {
    if (!seek(key)) return false;
    for (qsizetype i = 0; i < key.size() && i < index_->keys.size(); ++i) {
        const QVariant v = field(index_->keys[i]);
        // Values are compared as text, so 5 and '5' match; a NULL field never matches.
        if (v.isNull() || v.toString() != key[i].toString()) return false;
    }
    return true;
}

bool TableCursor::first() {
    if (!open_) open();
    cancel();
    Statement st(db_->handle(), QStringLiteral("select rowid,* from %1 order by %2,rowid limit 1")
                                    .arg(QuoteIdentifier(table_), keyList()));
    return loadFrom(st);
}

QVariantList TableCursor::currentKey() const {
    QVariantList cur;
    // Read from the loaded row, not from pending changes, so the walk continues from the stored
    // key.
    for (const QString& k : index_->keys) cur << row_.value(k.toLower());
    return cur;
}

void TableCursor::next() {
    if (!open_ || !hasRow_) return;
    cancel();
    // The next row is found by value, so this works even when the current row has since been
    // changed or deleted.
    loadAfter(currentKey(), rowid_, false);
}

bool TableCursor::hasField(const QString& name) const {
    return columns_.contains(name, Qt::CaseInsensitive);
}

QString TableCursor::columnOf(const QString& name) const {
    for (const QString& c : columns_)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
    throw DbError(QStringLiteral("table %1 has no field %2").arg(table_, name));
}

QVariant TableCursor::field(const QString& name) const {
    const QString key = columnOf(name).toLower();
    // In Edit, a pending value wins over the loaded one; in Insert, an unset field reads as
    // invalid rather than taking the previous row's value.
    if (mode_ != Mode::Browse && changed_.contains(key)) return changed_.value(key);
    if (mode_ == Mode::Insert) return QVariant();
    return row_.value(key);
}

void TableCursor::edit() {
    if (!hasRow_) throw DbError(QStringLiteral("no current record in %1 to edit").arg(table_));
    changed_.clear();
    mode_ = Mode::Edit;
}

void TableCursor::insert() {
    if (!open_) open();
    changed_.clear();
    mode_ = Mode::Insert;
}

void TableCursor::setField(const QString& name, const QVariant& value) {
    // columnOf throws for an unknown name, so a bad name fails here rather than in post().
    if (mode_ == Mode::Browse) throw DbError(QStringLiteral("%1 is not in edit mode").arg(table_));
    changed_.insert(columnOf(name).toLower(), value);
}

void TableCursor::post() {
    if (mode_ == Mode::Browse) return;
    QStringList cols;
    QVariantList values;
    for (auto it = changed_.cbegin(); it != changed_.cend(); ++it) {
        cols << QuoteIdentifier(columnOf(it.key()));
        values << it.value();
    }
    qint64 target = rowid_;
    if (mode_ == Mode::Insert) {
        QString sql;
        // An insert with nothing set takes every column's default.
        if (cols.isEmpty()) {
            sql = QStringLiteral("insert into %1 default values").arg(QuoteIdentifier(table_));
        } else {
            QStringList marks(cols.size(), QStringLiteral("?"));
            sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(QuoteIdentifier(table_), cols.join(u','), marks.join(u','));
        }
        Statement st(db_->handle(), sql);
        for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
        st.step();
        // The cursor moves to the new row by its rowid.
        target = db_->lastInsertRowId();
    } else if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString& c : cols) sets << c + QStringLiteral("=?");
        Statement st(db_->handle(), QStringLiteral("update %1 set %2 where rowid=?")
                                        .arg(QuoteIdentifier(table_), sets.join(u',')));
        int i = 1;
        for (const QVariant& v : values) st.bind(i++, v);
        st.bind(i, rowid_);
        st.step();
    }
    mode_ = Mode::Browse;
    changed_.clear();
    byRowSt_->bind(1, target);
    // Reloading shows what the engine stored, defaults included, and leaves the cursor on the
    // written row.
    loadFrom(*byRowSt_);
}

void TableCursor::cancel() {
    mode_ = Mode::Browse;
    changed_.clear();
}

void TableCursor::remove() {
    if (!hasRow_) return;
    cancel();
    // Key and rowid are saved first, because after the delete there is no row to read them from.
    const QVariantList cur = currentKey();
    const qint64 gone = rowid_;
    Statement st(db_->handle(),
                 QStringLiteral("delete from %1 where rowid=?").arg(QuoteIdentifier(table_)));
    st.bind(1, gone);
    st.step();
    // Stand on the row that followed the deleted one.
    loadAfter(cur, gone, false);
}

}  // namespace st::db
