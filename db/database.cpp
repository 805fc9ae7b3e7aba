/*
 * Wraps the SQLite C API in scoped types that report every failure as a DbError. The Database
 * factories check the file, connect, configure the handle and confirm a List_Entries table; open()
 * falls back to openReadOnly() when the file or its folder cannot be written. Statement prepares
 * SQL, binds by index or by case-insensitive name, steps, and converts column values to QVariant.
 * Transaction takes the write lock up front and rolls back unless committed. ReadTransaction
 * groups reads into one snapshot, and only when no transaction is open.
 */
#include "db/database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QFileInfo>
#include <QUrl>
#include <climits>

#include "db/codeindex.h"
#include "db/schema.h"
#include "db/unicode.h"

namespace st::db {

namespace {

// A null handle means sqlite3_open_v2 could not even allocate a connection, so there is no handle
// to ask for a message.
QString errorText(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

}  // namespace

// ---- Statement ------------------------------------------------------------

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK) {
        // The message is copied before finalising, so the text reported is the one from the failed
        // prepare.
        const QString err = errorText(db_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DbError(QStringLiteral("%1\nin: %2").arg(err, sql));
    }
    // SQL made only of whitespace or comments prepares with success but yields no statement; it is
    // rejected here so that step() never gets a null handle.
    if (!stmt_) throw DbError(QStringLiteral("empty statement: %1").arg(sql));
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// Maps the variant's type to an SQLite storage class. Null or invalid binds NULL, bool and integer
// types bind as 64-bit integers, and floating types bind as doubles. Byte arrays bind as blobs,
// and anything else binds as its string form in UTF-8. SQLITE_TRANSIENT makes SQLite copy the
// bytes, because the local arrays end with each case.
void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::Char:
                rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt_, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = value.toByteArray();
                rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray s = value.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt_, index, s.constData(), sqlite3_uint64(s.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        }
    }
    // A bad index or a value out of range becomes a DbError with the engine's text.
    if (rc != SQLITE_OK) throw DbError(errorText(db_));
}

// A name given without its colon gets one. With case ignored, ':Id' and ':id', which SQLite counts
// as separate parameters, both receive the value. A name that matches no parameter is silently
// ignored.
void Statement::bind(const QString& name, const QVariant& value) {
    QString n = name.startsWith(u':') ? name : u':' + name;
    // Parameter names are matched without regard to case, as the provider did.
    for (int i = 1; i <= parameterCount(); ++i)
        if (parameterName(i).compare(n, Qt::CaseInsensitive) == 0) bind(i, value);
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

QString Statement::parameterName(int index) const {
    const char* n = sqlite3_bind_parameter_name(stmt_, index);
    // An unnamed '?' parameter has no name; it comes back as a null QString.
    return n ? QString::fromUtf8(n) : QString();
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const QString err = errorText(db_);
    // Reset after an error so the statement can run again from the start; the message is copied
    // first, before the reset touches the connection.
    sqlite3_reset(stmt_);
    throw DbError(err);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

// Integers that fit an int come back as int and larger ones as qint64, so 3000000000 stays a
// qint64. Text and blobs are copied out with their byte length, so zero bytes inside survive. NULL
// gives an invalid QVariant.
QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(stmt_, i);
            if (v >= INT_MIN && v <= INT_MAX) return QVariant(int(v));
            return QVariant(v);
        }
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, i));
        case SQLITE_TEXT:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                  sqlite3_column_bytes(stmt_, i)));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)),
                                       sqlite3_column_bytes(stmt_, i)));
        default:
            return QVariant();
    }
}

// Relies on SQLite's own conversion, so a NULL column reads as 0.
int Statement::intValue(int i) const {
    return sqlite3_column_int(stmt_, i);
}

QString Statement::textValue(int i) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    // A NULL column yields a null QString, not an empty one.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i)) : QString();
}

// ---- Database -------------------------------------------------------------

Database::Database(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

Database::~Database() {
    // Caches kept for this handle are dropped first, while the handle is still open.
    ForgetSearchColumnCache(db_);
    ForgetCodeIndex(db_);
    // close_v2 does nothing for a null handle, and it defers the close while statements are still
    // unfinalised.
    sqlite3_close_v2(db_);
}

void Database::configure() {
    // Waits up to ten seconds for another connection's lock before a call reports SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 10000);
    // Reading the file through a mapping spares a copy of every page read
    // (a whole-list search reads every row's page: a third of its time).
    sqlite3_exec(db_, "PRAGMA mmap_size=2147483648", nullptr, nullptr, nullptr);
    // Extended codes are on, which is why Transaction masks the error code before comparing it
    // with SQLITE_BUSY.
    sqlite3_extended_result_codes(db_, 1);
    RegisterUnicodeFunctions(db_);
}

// path is kept for messages. name is what SQLite actually opens, in the filesystem's encoding
// unless a URI is passed.
std::unique_ptr<Database> Database::connect(const QString& path, int flags, QByteArray name) {
    sqlite3* raw = nullptr;
    if (name.isEmpty()) name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &raw, flags, nullptr);
    std::unique_ptr<Database> db(new Database(raw, path));  // closes the handle on failure too
    // errorText reads the failed handle's message before the unique_ptr closes it during
    // unwinding.
    if (rc != SQLITE_OK) throw DbError(QStringLiteral("%1: %2").arg(path, errorText(raw)));
    db->configure();
    return db;
}

// Gives specific messages for an empty name, a missing path or a directory, instead of the
// engine's general cannot-open error.
void Database::requireFile(const QString& path) {
    const QFileInfo fi(path);
    if (path.isEmpty()) throw DbError(QStringLiteral("no database file named"));
    if (!fi.exists()) throw DbError(QStringLiteral("%1: no such file").arg(path));
    if (!fi.isFile()) throw DbError(QStringLiteral("%1: not a file").arg(path));
}

bool Database::canWrite(const QString& path) {
    // Writing needs the file and its folder (for the journal or the WAL files);
    // access() also answers for read-only mounts, where root cannot write either.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0;
}

bool Database::walWithoutLog(const QString& path) {
    // Header bytes 18 and 19 are 2 in a file in WAL mode.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(20);
    // A short or unreadable file answers false, and so does a WAL file whose -wal log is present.
    return head.size() == 20 && head.at(18) == 2 && head.at(19) == 2 &&
           !QFileInfo::exists(path + QStringLiteral("-wal"));
}

std::unique_ptr<Database> Database::open(const QString& path) {
    requireFile(path);
    // Without write access the connection is flagged read-only, so a later Transaction refuses to
    // begin instead of failing part of the way through.
    if (!canWrite(path)) return openReadOnly(path);
    auto db = connect(path, SQLITE_OPEN_READWRITE);
    // Proving the file is ours comes before the journal change, so a foreign SQLite file is never
    // switched to WAL just by being opened.
    db->requireEntries();
    // Other instances share the file; WAL lets readers and a writer coexist.
    sqlite3_exec(db->db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    return db;
}

std::unique_ptr<Database> Database::openReadOnly(const QString& path) {
    requireFile(path);
    // A writable file is opened for writing all the same (query_only keeps it
    // read-only): only such a connection may remove the WAL files it made
    // when it is the last one to close.
    const bool writable = canWrite(path);
    std::unique_ptr<Database> db;
    if (!writable && walWithoutLog(path)) {
        // Reading a WAL file needs its -shm index, which cannot be made in a
        // folder we cannot write; with no -wal log the file itself is
        // complete, and nobody writes it without making that log here.
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
        db = connect(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uri);
    } else {
        db = connect(path, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    }
    // query_only makes every write statement fail, even on the read-write handle opened for a
    // writable file.
    sqlite3_exec(db->db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    // Transaction checks this flag first, giving a clear text rather than a query_only error at
    // the first write.
    db->readOnly_ = true;
    db->requireEntries();
    return db;
}

void Database::requireEntries() const {
    // The first read proves it is a database and one of ours.
    bool ours = false;
    try {
        ours = hasTable(QStringLiteral("List_Entries"));
    } catch (const DbError&) {
        // A file that is not a database fails on this read; the engine's text is reported as
        // "<path>: <cause>".
        throw DbError(QStringLiteral("%1: %2").arg(path_, lastError()));
    }
    if (!ours)
        throw DbError(QStringLiteral("%1: not a control-list database (it has no table "
                                     "List_Entries)")
                          .arg(path_));
}

std::unique_ptr<Database> Database::create(const QString& path) {
    // Refusing an existing path keeps SQLITE_OPEN_CREATE from opening an older file and laying the
    // schema over it.
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("will not overwrite existing file %1").arg(path));
    auto db = connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    CreateSchema(*db);
    return db;
}

void Database::exec(const QString& sql) {
    char* err = nullptr;
    // sqlite3_exec runs the statements in turn and stops at the first failure; the earlier ones
    // stay applied unless a surrounding transaction rolls back.
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message from sqlite3_exec is preferred, and it must be released with sqlite3_free.
        const QString text = err ? QString::fromUtf8(err) : errorText(db_);
        sqlite3_free(err);
        throw DbError(QStringLiteral("%1\nin: %2").arg(text, sql));
    }
}

int Database::changes() const {
    // Rows changed by the last completed insert, update or delete on this connection; a select
    // leaves the previous count. Query::exec returns this value.
    return sqlite3_changes(db_);
}

qint64 Database::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

bool Database::hasTable(const QString& table) const {
    // Views count as tables here, and names are compared in lower case; step() is true when any
    // row matches.
    Statement st(db_,
                 QStringLiteral("select 1 from sqlite_master where type in ('table','view') and "
                                "lower(name)=lower(?1)"));
    st.bind(1, table);
    return st.step();
}

QStringList Database::columns(const QString& table) const {
    Statement st(db_, QStringLiteral("select name from pragma_table_info(?1)"));
    st.bind(1, table);
    QStringList out;
    while (st.step()) out << st.value(0).toString();
    return out;
}

bool Database::hasColumn(const QString& table, const QString& column) const {
    return columns(table).contains(column, Qt::CaseInsensitive);
}

QString Database::lastError() const {
    return errorText(db_);
}

// ---- Transaction ----------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db) {
    // Checked before BEGIN, so a read-only connection reports why nothing can be saved.
    if (db_.isReadOnly())
        throw DbError(QStringLiteral("%1 is open for reading only (the file or its folder cannot "
                                     "be written): nothing was saved")
                          .arg(db_.path()));
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so reads made inside
    // cannot be followed by a write that fails with SQLITE_BUSY.
    if (sqlite3_exec(db_.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
        return;
    // Masking with 0xff reduces extended codes such as SQLITE_BUSY_SNAPSHOT to their primary code.
    if ((sqlite3_errcode(db_.handle()) & 0xff) == SQLITE_BUSY)
        throw DbError(QStringLiteral("%1 is being written by another instance of the program, "
                                     "longer than we wait: nothing was saved. Try again.")
                          .arg(db_.path()));
    throw DbError(QStringLiteral("%1: %2").arg(db_.path(), db_.lastError()));
}

Transaction::~Transaction() {
    // Any exit without commit() undoes the work. The result of ROLLBACK is ignored, since a
    // destructor must not throw.
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    // If COMMIT throws, open_ stays true and the destructor rolls back.
    db_.exec(QStringLiteral("COMMIT"));
    open_ = false;
}

ReadTransaction::ReadTransaction(Database* db) {
    // Begins only in autocommit mode, that is, when no transaction is open. After a refused or
    // failed BEGIN, db_ stays null and the destructor does nothing.
    if (db && sqlite3_get_autocommit(db->handle()) &&
        sqlite3_exec(db->handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        db_ = db;
}

ReadTransaction::~ReadTransaction() {
    // COMMIT ends the snapshot taken at the first read.
    if (db_) sqlite3_exec(db_->handle(), "COMMIT", nullptr, nullptr, nullptr);
}

qint64 NextKey(Database& db, const QString& table, const QString& column) {
    // Both names are quoted, so spaces or quotes in them work. For example, a largest value of 41
    // gives 42, and an empty table gives coalesce(NULL,0)+1 = 1.
    Statement st(db.handle(), QStringLiteral("select coalesce(max(%1),0)+1 from %2")
                                  .arg(QuoteIdentifier(column), QuoteIdentifier(table)));
    st.step();
    return st.value(0).toLongLong();
}

QString QuoteIdentifier(const QString& name) {
    QString n = name;
    // For example, a"b becomes "a""b".
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

}  // namespace st::db
