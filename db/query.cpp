/*
 * Query holds SQL text with named parameter values and runs them through a Statement. prepare()
 * expands code subqueries and translates the Jet dialect using the parameters' types. It then
 * binds every parameter the statement names and maps lower-cased column names to indexes. open()
 * also steps to the first row, and exec() runs to the end. Changing the database or the SQL closes
 * any open statement, while parameter values persist across setSQL().
 */
#include "db/query.h"

#include "db/codeindex.h"
#include "db/jetsql.h"
#include "db/unicode.h"

namespace st::db {

void Query::setDatabase(Database* db) {
    close();
    db_ = db;
}

void Query::setSQL(const QString& sql) {
    close();
    sql_ = sql;
}

void Query::addSQL(const QString& line) {
    close();
    if (!sql_.isEmpty()) sql_ += u'\n';
    sql_ += line;
}

void Query::setParam(const QString& name, const QVariant& value) {
    const QString n = name.startsWith(u':') ? name.mid(1) : name;
    // Keyed by the lower-cased name without its colon, so ':ID' and 'id' set one value; a second
    // call replaces it, and the spelling is kept alongside.
    params_.insert(n.toLower(), {n, value});
}

QVariant Query::param(const QString& name) const {
    const QString n = name.startsWith(u':') ? name.mid(1) : name;
    // A name never set yields an invalid QVariant.
    return params_.value(n.toLower()).second;
}

// Scans the raw text, skipping anything quoted, and returns each name once without its colon, in
// first-seen order and spelling. For example, "x=:A or y=:a and z=':b'" gives just A.
QStringList Query::paramNames() const {
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql_.size(); ++i) {
        const QChar c = sql_[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u':' && i + 1 < sql_.size() &&
                   (sql_[i + 1].isLetter() || sql_[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < sql_.size() && (sql_[j].isLetterOrNumber() || sql_[j] == u'_')) ++j;
            const QString name = sql_.mid(i + 1, j - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive)) names << name;
            i = j - 1;
        }
    }
    return names;
}

QVariant Query::firstParamValue(const QVariant& def) const {
    const QStringList names = paramNames();
    return names.isEmpty() ? def : param(names.first());
}

void Query::setAllParams(const QVariant& value) {
    for (const QString& name : paramNames()) setParam(name, value);
}

void Query::prepare() {
    close();
    if (!db_) throw DbError(QStringLiteral("query has no database connection"));
    // Only a QString value makes a parameter textual for the translation; numbers, nulls and unset
    // names do not.
    auto isText = [this](const QString& p) {
        const auto it = params_.constFind(p.toLower());
        return it != params_.constEnd() && it->second.typeId() == QMetaType::QString;
    };
    if (searchCache_) RefreshSearchColumnCache(db_->handle());
    stmt_ = std::make_unique<Statement>(
        db_->handle(),
        TranslateJet(ExpandCodeSubqueries(db_->handle(), sql_), isText, searchCache_));
    // Parameters are read from the prepared statement, not the raw text. A missing value drops the
    // statement before throwing, so the query is left closed.
    for (int i = 1; i <= stmt_->parameterCount(); ++i) {
        const QString name = stmt_->parameterName(i);
        const auto it = params_.constFind(name.mid(1).toLower());
        if (it == params_.constEnd()) {
            stmt_.reset();
            throw DbError(QStringLiteral("no value given for parameter %1").arg(name));
        }
        stmt_->bind(i, it->second);
    }
    columns_.clear();
    for (int i = 0; i < stmt_->columnCount(); ++i) {
        const QString key = stmt_->columnName(i).toLower();
        if (!columns_.contains(key)) columns_.insert(key, i);  // first of equal names wins
    }
}

void Query::open() {
    prepare();
    try {
        // eof_ is true at once for an empty result; a failing step closes the query before the
        // error goes on.
        eof_ = !stmt_->step();
    } catch (...) {
        close();
        throw;
    }
}

void Query::close() {
    stmt_.reset();
    columns_.clear();
    eof_ = true;
}

void Query::next() {
    // Once eof_ is set, the statement is not stepped again.
    if (!stmt_ || eof_) return;
    eof_ = !stmt_->step();
}

void Query::first() {
    // Without a statement, first() is open(); otherwise reset runs it again with the values
    // already bound.
    if (!stmt_) return open();
    stmt_->reset();
    try {
        eof_ = !stmt_->step();
    } catch (...) {
        close();
        throw;
    }
}

int Query::fieldIndex(const QString& name) const {
    return columns_.value(name.toLower(), -1);
}

int Query::exec() {
    prepare();
    try {
        // Rows are discarded. The count returned is the connection's last insert, update or
        // delete, so a select returns whatever an earlier statement left.
        while (stmt_->step()) {
        }
    } catch (...) {
        close();
        throw;
    }
    close();
    return db_->changes();
}

int Query::fieldCount() const {
    return stmt_ ? stmt_->columnCount() : 0;
}

QString Query::fieldName(int i) const {
    return stmt_ ? stmt_->columnName(i) : QString();
}

bool Query::hasField(const QString& name) const {
    return columns_.contains(name.toLower());
}

int Query::indexOf(const QString& name) const {
    const auto it = columns_.constFind(name.toLower());
    if (it == columns_.constEnd())
        throw DbError(QStringLiteral("field %1 not found in query result").arg(name));
    return *it;
}

QVariant Query::field(const QString& name) const {
    // An unknown name throws even at the end; a known field reads as invalid there.
    const int i = indexOf(name);
    return eof_ ? QVariant() : stmt_->value(i);
}

bool Query::onColumn(int i) const {
    // Guards the index-based reads: no statement, a position past the end or an index out of range
    // gives 0, a null QString or an invalid QVariant.
    return stmt_ && !eof_ && i >= 0 && i < stmt_->columnCount();
}

int Query::intField(int i) const {
    return onColumn(i) ? stmt_->intValue(i) : 0;
}

QString Query::textField(int i) const {
    return onColumn(i) ? stmt_->textValue(i) : QString();
}

QVariant Query::field(int i) const {
    return onColumn(i) ? stmt_->value(i) : QVariant();
}

}  // namespace st::db
