/*
 * Tests the Access-to-SQLite import in two ways: in process, through ImportAccessDatabase and
 * ImportTables fed by an in-memory TableSource, and as the searchtool-import program started with
 * QProcess. For every sample file the result is checked against mdbtools' own programs
 * (mdb-tables, mdb-export, mdb-schema). The anonymous-namespace helpers build inputs, such as
 * damaged copies, looping property blocks, OLE wrappers and in-memory tables. They also read
 * results back, through a CSV parser for mdb-export and thin SQLite wrappers that dump schema,
 * rows and counts. TestImport shares one temporary directory across all slots: badInput reuses the
 * program.db written by programSchema, and damagedInput caches its clean imports there. Most slots
 * check the program's contract of exit status, a message on standard error, and neither target nor
 * "*.importing-*" file left after a failure.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDateTime>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QtEndian>
#include <cmath>
#include <memory>

#include "db/connstring.h"
#include "db/database.h"
#include "db/tablecursor.h"
#include "text/codepage.h"
#include "tools/import/accessprobe.h"
#include "tools/import/accessreader.h"
#include "tools/import/importer.h"
#include "tools/import/jetvalues.h"
#include "tools/import/libwarnings.h"
#include "tools/import/olepicture.h"

using namespace st::import;
using st::db::LooksLikeAccessFile;

namespace {

// ST_SHARED_DIR and ST_BIN_DIR are string-literal macros spliced in at compile time, so both paths
// are fixed by the build and not looked up at run time.
const QString kSamples = QStringLiteral(ST_SHARED_DIR "/mdb-samples");
const QString kTool = QStringLiteral(ST_BIN_DIR "/searchtool-import");
// Passed to mdb-export with -0 as its text for NULL; Field::isNull matches it only when the field
// was not quoted.
const char* kNull = "<NULL>";

// Only joins the path; whether the file exists is left to the caller.
QString sample(const QString& rel) {
    return kSamples + u'/' + rel;
}

// Collects every .mdb and .accdb below kSamples, recursing into subdirectories. Each path is cut
// to be relative to the root (mid skips the root and its slash), and the list is sorted so the
// data rows keep one stable order from run to run.
QStringList allSamples() {
    QStringList out;
    QDirIterator it(kSamples, {"*.mdb", "*.accdb"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(kSamples.size() + 1);
    out.sort();
    return out;
}

// The outcome of one child process. status holds QProcess's exit code and means something only
// when crashed is false. crashed is also set when the wait timed out and the child was killed.
struct Run {
    int status = -1;
    bool crashed = false;
    QByteArray out, err;
};

// env: "NAME=value" to set, "NAME" alone to remove.
Run run(const QString& program, const QStringList& args, const QStringList& env = {},
        int waitMs = 60000) {
    // Starts from the test's own environment, so tools are found by PATH. The tool under test
    // keeps the caller's locale, while mdbtools' programs are forced to UTF-8.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // libmdb reads Jet 3 text in this code page when it is set.
    e.remove(QStringLiteral("MDB_JET3_CHARSET"));
    // mdbtools' own programs take table names in the locale's encoding and
    // refuse a name like "Umsätze" under the POSIX locale of a fresh system.
    if (program != kTool) e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The caller's entries are applied last, so they can override the LC_ALL set above or remove
    // variables such as LANG.
    for (const QString& kv : env) {
        if (kv.contains(u'='))
            e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        else
            e.remove(kv);
    }
    p.setProcessEnvironment(e);
    p.start(program, args);
    Run r;
    // On a timeout the child is killed and waited for again. status is still read afterwards, so
    // callers must look at crashed first.
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished();
        r.crashed = true;
    }
    // |= keeps the timeout flag and adds a crash by signal as well.
    r.crashed |= p.exitStatus() == QProcess::CrashExit;
    r.status = p.exitCode();
    // Both streams are read only after the child has ended; QProcess has buffered everything it
    // wrote.
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to callers.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Reads the header byte at 0x14, which ProbeAccessFile reports as the version (0 for the Jet 3
// nwind.mdb). A 0 means 2048-byte pages, and anything else, or a file of 0x14 bytes or less, means
// 4096.
int pageSizeOf(const QByteArray& access) {
    return access.size() > 0x14 && access[0x14] == 0 ? 2048 : 4096;
}

// Damage as a copy may suffer: cut after a number of pages, a page of
// zeros, or a few bytes changed at random (param seeds them).
QByteArray damage(QByteArray bytes, const QString& kind, int param) {
    // "cut" keeps param whole pages: with 4096-byte pages and param 6 that is 24576 bytes. "zero"
    // blanks page number param. Any other kind changes bytes at random.
    const int page = pageSizeOf(bytes);
    if (kind == u"cut") return bytes.left(qsizetype(param) * page);
    if (kind == u"zero") return bytes.replace(qsizetype(param) * page, page, QByteArray(page, 0));
    // The generator is seeded with param, so each data row damages the same bytes on every run. It
    // makes 1 to 19 changes (the upper bound is exclusive) at offsets from the second page to the
    // end, so the first page is left alone.
    QRandomGenerator gen{quint32(param)};
    for (int k = gen.bounded(1, 20); k > 0; --k)
        bytes[gen.bounded(page, int(bytes.size()))] = char(gen.bounded(256));
    return bytes;
}

// In the libmdb properties ("KKD"/"MR2" blocks) of a catalog entry, the
// lengths libmdb steps by: one set to zero keeps it in a loop.
enum class PropLoop { Steady, Growing, Flood };
// QByteArray(sig, 4) includes the terminating NUL, so the search looks for the three letters
// followed by a zero byte. The earliest of the two signatures is used. When neither occurs, an
// empty array is returned and the caller writes an empty file.
QByteArray propertiesLoop(QByteArray bytes, PropLoop kind) {
    qsizetype at = -1;
    for (const char* sig : {"KKD", "MR2"}) {
        const qsizetype i = bytes.indexOf(QByteArray(sig, 4));
        if (i >= 0 && (at < 0 || i < at)) at = i;
    }
    if (at < 0) return {};
    // block is where the next block starts: the name list's start plus the 32-bit length stored at
    // that start.
    const qsizetype names = at + 4;  // a list of names: 4-byte length, type 0x80
    const qsizetype block = names + qFromLittleEndian<quint32>(bytes.constData() + names);
    switch (kind) {
        case PropLoop::Steady:  // the list of names, read anew forever
            // Only the lowest byte of the name list's length is zeroed.
            bytes[names] = 0;
            break;
        case PropLoop::Growing:  // a block of values, a new one forever
            bytes[block] = 0;
            break;
        case PropLoop::Flood: {  // one value of type 0, printed forever
            // value lies 12 bytes into the block, plus the 16-bit length read at block+10. The
            // bytes at value and value+3 are then zeroed.
            const qsizetype value =
                block + 12 + qFromLittleEndian<quint16>(bytes.constData() + block + 10);
            bytes[value] = 0;
            bytes[value + 3] = 0;
            break;
        }
    }
    return bytes;
}

// ---- mdb-export's CSV ------------------------------------------------------

struct Field {
    // Text after quote doubling and backslash escapes have been undone.
    QString text;
    // Set once any quote opens the field. This keeps a quoted "<NULL>" as text and not as the NULL
    // marker.
    bool quoted = false;
    bool isNull() const { return !quoted && text == QLatin1String(kNull); }
};
using Record = QList<Field>;

// Quoted fields double their quotes; -e writes \n, \r, \t and \\ inside them.
QList<Record> parseCsv(const QByteArray& bytes) {
    // A character state machine over the UTF-8-decoded output. Outside quotes, a comma ends a
    // field and a newline ends a record. Inside quotes, commas and raw newlines are kept as text.
    // For example, a,"b""c" followed by a newline gives one record with the fields a and b"c, the
    // second marked quoted.
    const QString s = QString::fromUtf8(bytes);
    QList<Record> out;
    Record rec;
    Field f;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote is one literal quote. A single quote closes the quoted part, and
                // any later characters still join the same field.
                if (i + 1 < s.size() && s[i + 1] == u'"') {
                    f.text += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == u'\\' && i + 1 < s.size()) {
                const QChar n = s[++i];
                f.text += n == u'n'   ? QChar(u'\n')
                          : n == u'r' ? QChar(u'\r')
                          : n == u't' ? QChar(u'\t')
                                      : n;
            } else {
                f.text += c;
            }
        } else if (c == u'"') {
            inQuotes = f.quoted = any = true;
        } else if (c == u',') {
            rec << f;
            f = Field();
            any = true;
        } else if (c == u'\n') {
            rec << f;
            out << rec;
            rec.clear();
            f = Field();
            any = false;
        } else {
            f.text += c;
            any = true;
        }
    }
    // any is false right after a newline, so a final line break adds no empty record. A last line
    // without a newline is still kept.
    if (any) {
        rec << f;
        out << rec;
    }
    return out;
}

// ---- the output file -------------------------------------------------------

struct SqliteClose {
    // Deleters for unique_ptr, so each connection and statement is closed or finalized on every
    // return path, including QCOMPARE's early returns.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteClose>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

SqlitePtr openDb(const QString& path) {
    sqlite3* db = nullptr;
    // The file is opened read-only, so the checks cannot change an imported file. The return code
    // is not inspected here, and callers go on with whatever handle SQLite returned.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    return SqlitePtr(db);
}

StmtPtr prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    // On failure the statement and SQLite's message are logged and a null StmtPtr comes back,
    // because sqlite3_prepare_v2 leaves the statement pointer null on error. Callers test it
    // before stepping.
    if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
        qWarning("%s: %s", u.constData(), sqlite3_errmsg(db));
    return StmtPtr(st);
}

QStringList column(sqlite3* db, const QString& sql) {
    StmtPtr st = prepare(db, sql);
    QStringList out;
    // Takes the first column of each row as UTF-8 text. A NULL value becomes a null QString. The
    // list is empty when the statement failed to prepare.
    while (st && sqlite3_step(st.get()) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    return out;
}

QString quoted(const QString& name) {
    // Uses the program's own identifier quoting, so table names such as "Table" or names with
    // spaces work in the SQL built here.
    return st::db::QuoteIdentifier(name);
}

// The schema and every row of a SQLite file, as text.
QStringList contentOf(const QString& path) {
    // The schema rows come first, ordered by type and then name, followed by each table's rows in
    // the order a plain select gives them.
    SqlitePtr db = openDb(path);
    QStringList out = column(db.get(),
                             "select type||' '||name||' '||ifnull(sql,'') from "
                             "sqlite_master order by type, name");
    for (const QString& t :
         column(db.get(), "select name from sqlite_master where type='table' order by name")) {
        StmtPtr st = prepare(db.get(), QStringLiteral("select * from %1").arg(quoted(t)));
        while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
            QString row = t + u':';
            for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
                // The storage class is read before sqlite3_column_blob, which turns a number into
                // its text. Integer 42 therefore becomes "1=3432|": class 1, then the hex of the
                // bytes "42".
                row += QString::number(sqlite3_column_type(st.get(), c)) + u'=';
                const auto* v = static_cast<const char*>(sqlite3_column_blob(st.get(), c));
                row +=
                    QString::fromLatin1(QByteArray(v, sqlite3_column_bytes(st.get(), c)).toHex()) +
                    u'|';
            }
            out << row;
        }
    }
    return out;
}

// Each table with its number of rows.
QStringList rowCounts(const QString& path) {
    // One "name count" line per table, sorted by name, for example "MSP_PROJECTS 0" as salvage
    // expects.
    SqlitePtr db = openDb(path);
    QStringList out;
    for (const QString& t :
         column(db.get(), "select name from sqlite_master where type='table' order by name"))
        out << t + u' ' +
                   column(db.get(), QStringLiteral("select count(*) from %1").arg(quoted(t)))
                       .value(0);
    return out;
}

// "yyyy-MM-dd HH:mm:ss[.fff]" rounded to whole seconds, as libmdb prints them.
QString toSeconds(const QString& ours) {
    // The fraction is dropped, and one second is added when its first digit is 5 or more. So
    // "2021-06-14 22:45:12.3456789" gives ":12", and "…:59.7" moves to the next minute. The time
    // is marked UTC so addSecs never crosses a daylight-saving shift.
    QDateTime t = QDateTime::fromString(ours.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
    if (ours.size() > 20 && ours.mid(20, 1).toInt() >= 5) t = t.addSecs(1);
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// libmdb writes '?' for each UTF-16 unit its iconv cannot convert (emoji,
// bytes a code page leaves undefined); there any character may stand.
bool sameText(const QString& theirs, const QString& ours) {
    if (theirs.size() != ours.size()) return false;
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (theirs[i] != ours[i] && theirs[i] != u'?') return false;
    return true;
}

// Compares one cell; "" when they agree, "-" when mdb-export cannot tell.
QString compareCell(int type, const Field& e, sqlite3_stmt* st, int col) {
    // The storage class is read before sqlite3_column_text, because that call converts numbers to
    // text. ours is used for messages, dates and text.
    const int kind = sqlite3_column_type(st, col);
    const QString ours =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
    const auto differ = [&] {
        return QStringLiteral("mdb-export \"%1\"%2, ours \"%3\" (sqlite type %4)")
            .arg(e.text.left(80), e.quoted ? " quoted" : "", ours.left(80))
            .arg(kind);
    };
    // Jet type codes outside this set are never compared and always give "-".
    static const QSet<int> exported = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                       0x09, 0x0A, 0x0B, 0x0C, 0x0F, 0x10, 0x12};
    if (!exported.contains(type)) return QStringLiteral("-");  // libmdb prints no value
    // mdb-export cannot tell an empty text or binary value from NULL.
    const bool empty = kind == SQLITE_NULL || ((kind == SQLITE_TEXT || kind == SQLITE_BLOB) &&
                                               sqlite3_column_bytes(st, col) == 0);
    // Bool is kept out of the empty-or-NULL rule and must match as an integer. For every other
    // type, an empty or NULL value on both sides agrees, and on one side only differs.
    if (type != int(JetType::Bool) && (empty || e.isNull()))
        return empty && e.isNull() ? QString() : differ();
    switch (JetType(type)) {
        case JetType::Bool:
        case JetType::Byte:
        case JetType::Int:
        case JetType::Long:
        case JetType::Complex:
            // Integers must be stored as SQLite integers and be exactly equal. Text that is not a
            // number parses as 0.
            if (kind != SQLITE_INTEGER || e.text.toLongLong() != sqlite3_column_int64(st, col))
                return differ();
            return {};
        default:
            break;
    }
    switch (JetType(type)) {
        case JetType::Money:
        case JetType::Float:
        case JetType::Double:
        case JetType::Numeric: {
            bool ok = false;
            const double a = e.text.toDouble(&ok), b = sqlite3_column_double(st, col);
            // The tolerance is relative: 1e-6 for single-precision Float and 1e-12 otherwise,
            // scaled by |a| but never by less than 1, plus 1e-9. For a Float of 1000 the allowed
            // difference is about 0.001.
            const double tol = type == int(JetType::Float) ? 1e-6 : 1e-12;
            if (!ok || std::fabs(a - b) > tol * std::max(1.0, std::fabs(a)) + 1e-9) return differ();
            return {};
        }
        case JetType::DateTime: {
            if (kind != SQLITE_TEXT) return differ();
            // libmdb's strings go wrong before 1900 and after about 4637.
            const int year = ours.left(4).toInt();
            if (year < 1900 || year > 4600) return QStringLiteral("-");
            // mdb-export was given whole-second formats with -T and -D, so our value is rounded to
            // whole seconds first.
            return toSeconds(ours) == e.text ? "" : differ();
        }
        case JetType::Binary:
        case JetType::Ole: {
            if (kind != SQLITE_BLOB) return differ();
            const QByteArray b(static_cast<const char*>(sqlite3_column_blob(st, col)),
                               sqlite3_column_bytes(st, col));
            // -b hex writes binary values as upper-case hex, so our bytes are encoded the same way
            // before comparing.
            return b.toHex().toUpper() == e.text.toLatin1() ? "" : differ();
        }
        case JetType::Text:
        case JetType::Memo:
            return kind == SQLITE_TEXT && sameText(e.text, ours) ? "" : differ();
        case JetType::Guid:
            // With -b hex mdb-export writes a replication id's text in hex, and
            // leaves out the dash before the last twelve digits.
            return kind == SQLITE_TEXT && QByteArray::fromHex(e.text.toLatin1()).replace('-', "") ==
                                              ours.toLatin1().replace('-', "")
                       ? ""
                       : differ();
        default:
            return QStringLiteral("-");  // a type mdb-export prints no value for
    }
}

// One index as mdb-schema prints it. keys is empty when libmdb printed none.
struct SchemaIndex {
    QString table, name;
    bool unique = false;
    QStringList keys;  // "col" or "col DESC"
};

// mdb-schema's MySQL form keeps Access's index names.
void parseSchema(const QByteArray& text, QList<SchemaIndex>& indexes,
                 QHash<QString, QStringList>& primaryKeys) {
    // Both patterns must match a whole line. "ALTER TABLE `t` ADD UNIQUE INDEX `n` (`a`, `b`
    // DESC);" gives table t, name n, unique, and keys a and "b DESC" once the backticks are
    // removed.
    static const QRegularExpression idx(
        QStringLiteral("^ALTER TABLE `(.+)` ADD (UNIQUE )?INDEX `(.+)` \\((.*)\\);$"));
    static const QRegularExpression pk(
        QStringLiteral("^ALTER TABLE `(.+)` ADD PRIMARY KEY \\((.*)\\);$"));
    auto keys = [](const QString& list) {
        QStringList out;
        for (QString k : list.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            out << k.remove(u'`');
        return out;
    };
    // Lines matching neither pattern are ignored. A second PRIMARY KEY line for the same table
    // replaces the first.
    for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
        if (const auto m = idx.match(line); m.hasMatch())
            indexes << SchemaIndex{m.captured(1), m.captured(3), !m.captured(2).isEmpty(),
                                   keys(m.captured(4))};
        else if (const auto p = pk.match(line); p.hasMatch())
            primaryKeys[p.captured(1)] = keys(p.captured(2));
    }
}

ImportSummary importFile(const QString& in, const QString& out, const QString& codepage,
                         bool recompute = false) {
    // force replaces a target left by an earlier row or slot. An empty codepage leaves the choice
    // to the importer, which the codepage slot shows falls back to the file header's code page.
    // Failures arrive as thrown ImportError.
    ImportOptions o;
    o.source = in;
    o.target = out;
    o.codepage = codepage;
    o.recomputePlain = recompute;
    o.force = true;
    return ImportAccessDatabase(o);
}

// ---- OLE wrappers as Access writes them ------------------------------------

QByteArray u16le(quint16 v) {
    // Little-endian 16- and 32-bit fields used to assemble the OLE headers below.
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray u32le(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray lenString(const QByteArray& s) {
    // The length counts the terminating zero: "PBrush" becomes 07 00 00 00, then the six letters,
    // then 00.
    return u32le(quint32(s.size() + 1)) + s + '\0';
}

// The Access object header, then an OLE 1 embedded object of a class.
QByteArray oleWrap(const QByteArray& className, const QByteArray& native) {
    const QByteArray name = "Picture";
    // The fixed fields take 20 bytes, so the header length is 20 + name + 1 + class + 1. For
    // "PBrush" that is 20 + 8 + 7 = 35, with the name at offset 20 and the class at 28.
    const QByteArray header =
        u16le(0x1C15) + u16le(quint16(20 + name.size() + 1 + className.size() + 1)) + u16le(2) +
        u16le(0) + u16le(quint16(name.size() + 1)) + u16le(quint16(className.size() + 1)) +
        u16le(20) + u16le(quint16(20 + name.size() + 1)) + u32le(0xFFFFFFFF) + name + '\0' +
        className + '\0';
    // After the header comes the embedded object: version 0x0501, format 2, the class as a
    // length-prefixed string, two zero words, the native data's size, the data itself, and an
    // 8-byte tail of 0x01.
    return header + u32le(0x0501) + u32le(2) + lenString(className) + u32le(0) + u32le(0) +
           u32le(quint32(native.size())) + native + QByteArray(8, '\x01');  // presentation tail
}

// The packager's record around an embedded file.
QByteArray packageNative(const QByteArray& fileName, const QByteArray& file) {
    const QByteArray temp = "C:\\Temp\\" + fileName + '\0';
    // The file name and a path, each NUL-terminated, two 16-bit fields, a length-prefixed
    // temporary path, then the file's size and bytes, and 12 zero bytes.
    return u16le(2) + fileName + '\0' + "C:\\Pictures\\" + fileName + '\0' + u16le(0) + u16le(3) +
           u32le(quint32(temp.size())) + temp + u32le(quint32(file.size())) + file +
           QByteArray(12, '\0');
}

QByteArray imageBytes(const char* format, QColor color = Qt::red) {
    // A 5×3 image of one colour encoded by Qt's writer for the format. The result is empty when Qt
    // has no writer for it, which pictures_data checks for GIF.
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(color);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

// ---- a fixture with the program's schema, made in memory -------------------

ColumnDef col(const char* name, JetType t) {
    // Builders for the in-memory fixtures. Columns and index keys are given by position in the
    // column list.
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = int(t);
    return c;
}
IndexDef idxDef(const char* name, QList<int> keys, bool primary = false) {
    IndexDef d;
    d.name = QString::fromLatin1(name);
    // A primary index is always unique as well. Every key is made with false as its second field.
    d.primary = d.unique = primary;
    for (int k : keys) d.keys << IndexKey{k, false};
    return d;
}
Cell I(qint64 v) {
    Cell c;
    c.setInt(v);
    return c;
}
Cell T(const QString& s) {
    Cell c;
    c.setText(s);
    return c;
}
Cell B(const QByteArray& b) {
    Cell c;
    c.setBlob(b);
    return c;
}
Cell N() {
    // A default Cell, which the fixtures use for NULL.
    return Cell();
}

// A TableSource serving fixed tables to ImportTables. rows_ runs parallel to tables_, one entry
// per add() call, and a table's index in tables() selects its rows in readRows.
class MemorySource : public TableSource {
  public:
    QString format() const override { return QStringLiteral("memory"); }
    bool isJet3() const override { return false; }
    const QList<TableDef>& tables() const override { return tables_; }
    const QStringList& skippedObjects() const override { return skipped_; }
    const QStringList& lostObjects() const override { return lost_; }
    qint64 readRows(int table, const std::function<bool(std::vector<Cell>&)>& sink,
                    ReadProblems&) override {
        qint64 n = 0;
        // Each row is copied before the sink sees it, so the sink may change it while the stored
        // rows stay intact for programSchema's second import. The count includes the row whose
        // sink call returned false.
        for (std::vector<Cell> row : rows_[table]) {
            ++n;
            if (!sink(row)) break;
        }
        return n;
    }
    void add(const TableDef& t, QList<std::vector<Cell>> rows) {
        tables_ << t;
        // declaredRows is set to the number of rows given, so the import finds as many rows as the
        // definition counts.
        tables_.back().declaredRows = rows.size();
        rows_ << rows;
    }

  private:
    QList<TableDef> tables_;
    QList<QList<std::vector<Cell>>> rows_;
    QStringList skipped_, lost_;
};

QByteArray rtf(const char* body) {
    // A minimal RTF document with one font, used as rich text in the fixtures.
    return QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 ") + body + "}";
}

}  // namespace

// dir lives as long as the test object and is shared by every slot, so files written by one slot
// are seen by later ones.
class TestImport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Every output and scratch file goes inside the temporary directory.
    QString out(const QString& name) const { return dir.filePath(name); }
    QStringList leftovers() const {
        // Lists the importer's temporary files, hidden ones included. Each failure path below
        // asserts that none remain.
        return QDir(dir.path()).entryList({"*.importing-*"}, QDir::Files | QDir::Hidden);
    }

  private slots:
    void initTestCase() {
        // The checks need a valid temporary directory, a built tool, mdb-export on PATH as the
        // reference, and the sample tree with more than 50 files.
        QVERIFY(dir.isValid());
        QVERIFY2(QFileInfo(kTool).isExecutable(), qPrintable(kTool));
        QVERIFY2(run("mdb-export", {"--version"}).status == 0, "mdb-export is needed as reference");
        QVERIFY(allSamples().size() > 50);
    }

    // Every sample: the tables, rows and values of mdb-export, the indexes of
    // mdb-schema.
    void sampleMatchesMdbTools_data() {
        QTest::addColumn<QString>("file");
        // One data row per sample, named by its relative path.
        for (const QString& f : allSamples()) QTest::newRow(qPrintable(f)) << f;
    }
    void sampleMatchesMdbTools() {
        QFETCH(QString, file);
        const QString in = sample(file);
        // The output is named after the sample's file name; importFile forces overwriting.
        const QString db = out(QFileInfo(file).fileName() + ".db");
        // Jet 3 text in the code page the header names, as libmdb reads it.
        const QString cp;
        const QStringList env;
        ImportSummary sum;
        // An ImportError turns into a failure carrying its text, not an uncaught exception.
        try {
            sum = importFile(in, db, cp);
        } catch (const ImportError& e) {
            QFAIL(qPrintable(e.text()));
        }
        // A separate reader opened with the same code page supplies the table list and the Jet
        // column types the cell comparison needs.
        AccessReader reader(in, cp);
        SqlitePtr con = openDb(db);
        QVERIFY(con);

        // Tables: mdb-tables lists the user tables.
        QStringList expectedTables = QString::fromUtf8(run("mdb-tables", {"-1", in}, env).out)
                                         .split(u'\n', Qt::SkipEmptyParts);
        QStringList ourTables =
            column(con.get(), "select name from sqlite_master where type='table'");
        expectedTables.sort();
        ourTables.sort();
        QCOMPARE(ourTables, expectedTables);
        QCOMPARE(sum.tables.size(), expectedTables.size());

        QStringList mismatches;
        for (const TableDef& t : reader.tables()) {
            // -0 marks NULLs with kNull, -e escapes control characters inside quotes (parseCsv
            // decodes them), -b hex prints binary as hex, and -T/-D print dates in whole seconds
            // to match toSeconds.
            const Run ex = run("mdb-export",
                               {"-0", kNull, "-e", "-b", "hex", "-T", "%Y-%m-%d %H:%M:%S", "-D",
                                "%Y-%m-%d %H:%M:%S", in, t.name},
                               env);
            QCOMPARE(ex.status, 0);
            QList<Record> rows = parseCsv(ex.out);
            QVERIFY(!rows.isEmpty());
            // The first record holds the column names, which must equal SQLite's column order
            // exactly.
            const Record header = rows.takeFirst();
            const QStringList cols = column(
                con.get(), QStringLiteral("select name from pragma_table_info('%1')").arg(t.name));
            QStringList headerNames;
            for (const Field& h : header) headerNames << h.text;
            QCOMPARE(cols, headerNames);
            const qint64 ourCount =
                column(con.get(), QStringLiteral("select count(*) from %1").arg(quoted(t.name)))
                    .value(0)
                    .toLongLong();
            QCOMPARE(ourCount, qint64(rows.size()));

            // A table keyed by one integer column is stored in key order.
            const QStringList rowidKey = column(
                con.get(), QStringLiteral("select name from pragma_table_info('%1') where pk=1 and "
                                          "lower(type)='integer' and (select count(*) from "
                                          "pragma_table_info('%1') where pk>0)=1")
                               .arg(t.name));
            if (!rowidKey.isEmpty()) {
                const int k = int(cols.indexOf(rowidKey[0]));
                std::stable_sort(rows.begin(), rows.end(), [k](const Record& a, const Record& b) {
                    return a[k].text.toLongLong() < b[k].text.toLongLong();
                });
            }
            StmtPtr st = prepare(
                con.get(), QStringLiteral("select * from %1 order by rowid").arg(quoted(t.name)));
            // There must be one SQLite row per exported record, in step. Mismatches are collected
            // instead of failing at once, capped at 10 so the message stays readable, and "-"
            // results are not counted.
            for (const Record& r : rows) {
                QCOMPARE(sqlite3_step(st.get()), SQLITE_ROW);
                QCOMPARE(r.size(), t.columns.size());
                for (int c = 0; c < t.columns.size(); ++c) {
                    if (t.columns[c].calculated)
                        continue;  // libmdb reads their wrapper as the value
                    const QString d = compareCell(t.columns[c].type, r[c], st.get(), c);
                    if (!d.isEmpty() && d != u"-" && mismatches.size() < 10)
                        mismatches << QStringLiteral("%1.%2: %3").arg(t.name, t.columns[c].name, d);
                }
            }
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));

        // Indexes: every one of mdb-schema's, by the naming rule, with its keys.
        QList<SchemaIndex> expected;
        QHash<QString, QStringList> pks;
        parseSchema(run("mdb-schema", {"--indexes", "--no-relations", in, "mysql"}, env).out,
                    expected, pks);
        // Counts each index name case-insensitively across all tables. This feeds the naming rule
        // below.
        QHash<QString, int> uses;
        for (const SchemaIndex& x : expected) ++uses[x.name.toLower()];
        QSet<QString> tableNames;
        for (const QString& t : ourTables) tableNames.insert(t.toLower());
        int made = 0;
        for (const SchemaIndex& x : expected) {
            // A name used once that does not equal a table name stays as it is. Otherwise the
            // table name and an underscore are put in front, so two "ByName" indexes on Table1 and
            // Table2 become Table1_ByName and Table2_ByName.
            const QString name =
                uses[x.name.toLower()] == 1 && !tableNames.contains(x.name.toLower())
                    ? x.name
                    : x.table + u'_' + x.name;
            // Single quotes in the name are doubled, because it goes into an SQL string literal.
            const QStringList found = column(
                con.get(), QStringLiteral("select tbl_name from sqlite_master where type='index' "
                                          "and name='%1'")
                               .arg(QString(name).replace(u'\'', "''")));
            if (x.keys.isEmpty()) {  // libmdb could not read its keys: reported, not made
                QVERIFY2(found.isEmpty(), qPrintable(name));
                QVERIFY(sum.skipped.join(u'\n').contains(
                    QStringLiteral("index %1 of table %2").arg(x.name, x.table)));
                continue;
            }
            ++made;
            // The index must exist exactly once, on the table mdb-schema gave.
            QVERIFY2(found == QStringList{x.table}, qPrintable(name));
            QStringList keys;
            StmtPtr xi = prepare(con.get(), QStringLiteral("select name, desc from "
                                                           "pragma_index_xinfo('%1') where key=1")
                                                .arg(QString(name).replace(u'\'', "''")));
            while (sqlite3_step(xi.get()) == SQLITE_ROW)
                keys << QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(xi.get(), 0))) +
                            (sqlite3_column_int(xi.get(), 1) ? " DESC" : "");
            QCOMPARE(keys, x.keys);
            const QString unique =
                column(con.get(), QStringLiteral("select \"unique\" from pragma_index_list('%1') "
                                                 "where name='%2'")
                                      .arg(x.table, QString(name).replace(u'\'', "''")))
                    .value(0);
            QCOMPARE(unique == u"1", x.unique);
        }
        // The importer's count covers only the indexes it made, not the ones reported as skipped.
        QCOMPARE(sum.indexes, made);
        // Primary keys are compared column by column in key order. A table without one gives an
        // empty list on both sides, since pks.value defaults to empty.
        for (const QString& t : ourTables) {
            const QStringList pk = column(
                con.get(),
                QStringLiteral("select name from pragma_table_info('%1') where pk>0 order by pk")
                    .arg(t));
            QCOMPARE(pk, pks.value(t));
        }
    }

    // Values the samples' own projects state.
    void knownValues_data() {
        // The expected values keep extended-date fractions up to seven digits and pad years below
        // 1000 with zeros. MonthlySalary reads as NULL in every row of the calculated-column
        // sample.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dates before 1900")
            << "jackcess/V2007/oldDatesV2007.accdb"
            << "select DateField from Table1 order by ID"
            << QStringList{"1582-10-15 00:00:00", "1582-10-14 00:00:00", "1492-01-10 00:00:00",
                           "1392-01-10 00:00:00"};
        QTest::newRow("extended dates")
            << "jackcess/V2019/extDateTestV2019.accdb"
            << "select DateExt from Table1 where DateExt is not null order by ID"
            << QStringList{"2020-06-17 00:00:00",         "2021-06-14 00:00:00",
                           "2021-06-14 12:45:00",         "2021-06-14 01:45:00",
                           "2021-06-14 22:45:12.3456789", "1765-06-14 12:45:00",
                           "0100-06-14 12:45:00.1234567", "1265-06-14 12:45:00"};
        QTest::newRow("calculated columns")
            << "jackcess/V2010/calcFieldTestV2010.accdb"
            << "select LastFirst||'|'||LastFirstLen||'|'||(MonthlySalary is null) from Table1 "
               "order by ID"
            << QStringList{"Wayne, Bruce|12|1", "Simpson, Bart|13|1", "Doe, John|9|1",
                           "User, Test|10|1"};
        QTest::newRow("compressed unicode")
            << "jackcess/V2003/testUnicodeCompV2003.mdb"
            << "select Unicode from \"Table\" where ID in (2,3) order by ID"
            << QStringList{"ääkkösiä", "Мир"};
    }
    void knownValues() {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        // Every row writes the same target; importFile's force replaces it each time.
        const QString db = out("known.db");
        importFile(sample(file), db, "windows-1252");
        SqlitePtr con = openDb(db);
        QCOMPARE(column(con.get(), sql), expected);
    }

    // A binary value over many pages arrives whole: jackcess keeps its bytes
    // beside the samples.
    void oleValueOverManyPages_data() {
        QTest::addColumn<QString>("file");
        for (const char* v :
             {"V1997/test2V1997.mdb", "V2000/test2V2000.mdb", "V2003/test2V2003.mdb",
              "V2007/test2V2007.accdb", "V2010/test2V2010.accdb"})
            QTest::newRow(v) << QStringLiteral("jackcess/") + v;
    }
    void oleValueOverManyPages() {
        QFETCH(QString, file);
        // jackcess' test2BinData.dat holds the bytes the OLE value must equal.
        QFile dat(sample("jackcess/test2BinData.dat"));
        QVERIFY(dat.open(QIODevice::ReadOnly));
        const QByteArray want = dat.readAll();
        const QString db = out("bin.db");
        importFile(sample(file), db, "windows-1252");
        SqlitePtr con = openDb(db);
        StmtPtr st = prepare(con.get(), "select RESERVED_BINARY_DATA from MSP_PROJECTS");
        QCOMPARE(sqlite3_step(st.get()), SQLITE_ROW);
        const QByteArray got(static_cast<const char*>(sqlite3_column_blob(st.get(), 0)),
                             sqlite3_column_bytes(st.get(), 0));
        // Sizes are compared first, so a mismatch reports two lengths. The bytes are then checked
        // with QVERIFY so no large dump is printed.
        QCOMPARE(got.size(), want.size());
        QVERIFY(got == want);
    }

    // A memo longer than libmdb's bind size (16 KiB) arrives whole. No sample
    // has one, so a copy of nwind.mdb gets its 21 KB Employees.Photo column
    // retyped from OLE to memo in the table definition.
    void longMemoArrivesWhole() {
        // nwind.mdb is a Jet 3 file, so its pages are 2048 bytes, and the scan walks every whole
        // page.
        QFile f(sample("mdbtestdata/nwind.mdb"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const int page = 2048;
        int patched = 0;
        for (int p = 0; p < bytes.size() / page; ++p) {
            auto* pg = reinterpret_cast<unsigned char*>(bytes.data()) + qsizetype(p) * page;
            // A Jet 3 table definition: type 2, "VC", 9 rows, 17 columns.
            if (pg[0] != 2 || pg[2] != 'V' || pg[3] != 'C' ||
                qFromLittleEndian<quint32>(pg + 0x0C) != 9 ||
                qFromLittleEndian<quint16>(pg + 0x19) != 17)
                continue;
            // The column entries follow 8 bytes per real index counted at 0x1F, at 18 bytes each
            // from 0x2B. With 2 real indexes, column 0 starts at 0x3B and column 3 at 0x71.
            const quint32 realIndexes = qFromLittleEndian<quint32>(pg + 0x1F);
            for (int c = 0; c < 17; ++c) {
                unsigned char* e = pg + 0x2B + 8 * realIndexes + 18 * c;
                // The entry with type byte 0x0B and the 16-bit value 14 after it is the one
                // retyped. patched must end at exactly 1, so no other page or column was touched.
                if (e[0] == 0x0B && qFromLittleEndian<quint16>(e + 1) == 14) {
                    e[0] = 0x0C;
                    ++patched;
                }
            }
        }
        QCOMPARE(patched, 1);
        const QString in = out("memo.mdb");
        QFile w(in);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write(bytes);
        w.close();

        // Both imports use windows-1251: the untouched file gives the photo as a blob, and the
        // patched one gives the same bytes as text to compare with.
        importFile(sample("mdbtestdata/nwind.mdb"), out("photo.db"), "windows-1251");
        importFile(in, out("memo.db"), "windows-1251");
        SqlitePtr blobs = openDb(out("photo.db")), memos = openDb(out("memo.db"));
        StmtPtr a = prepare(blobs.get(), "select Photo from Employees order by EmployeeID");
        StmtPtr b =
            prepare(memos.get(), "select Photo, typeof(Photo) from Employees order by EmployeeID");
        int rows = 0;
        while (sqlite3_step(a.get()) == SQLITE_ROW) {
            QCOMPARE(sqlite3_step(b.get()), SQLITE_ROW);
            const QByteArray raw(static_cast<const char*>(sqlite3_column_blob(a.get(), 0)),
                                 sqlite3_column_bytes(a.get(), 0));
            // Each value must exceed 16384 bytes, libmdb's bind size, so a cut at that size would
            // show. Nine employee rows are expected.
            QVERIFY(raw.size() > 16384);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(b.get(), 1))),
                     QByteArray("text"));
            const QString text =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(b.get(), 0)),
                                  sqlite3_column_bytes(b.get(), 0));
            QCOMPARE(text.size(), raw.size());  // every windows-1251 byte is one character
            QVERIFY(text == st::text::decodeCp1251(raw));
            ++rows;
        }
        QCOMPARE(rows, 9);
    }

    // Jet 3 text is read in the code page given, else in the one the file's
    // header names (nwind.mdb: 1252), else in windows-1251. Copies of nwind
    // name other code pages in their header; libmdb, which reads the same
    // field, must read their table names as the import does.
    void codepage_data() {
        // The expected strings are compared with contains(), so the last two may stop
        // mid-sentence. The same bytes read as "ä" under 1252 and "д" under 1251.
        QTest::addColumn<int>("headerCodePage");  // -1: as stored
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("used");
        const QString western = QString::fromUtf8("Umsätze"),
                      cyrillic = QString::fromUtf8("Umsдtze");
        QTest::newRow("the file's own")
            << -1 << QStringList{} << western << "text in windows-1252 (the file's own)";
        QTest::newRow("given by name") << -1 << QStringList{"--codepage", "windows-1251"}
                                       << cyrillic << "text in windows-1251 (as given)";
        QTest::newRow("given by number")
            << -1 << QStringList{"-c", "1252"} << western << "text in windows-1252 (as given)";
        QTest::newRow("header names 1251")
            << 1251 << QStringList{} << cyrillic << "text in windows-1251 (the file's own)";
        QTest::newRow("header names 1251, given 1252")
            << 1251 << QStringList{"-c", "windows-1252"} << western
            << "text in windows-1252 (as given)";
        QTest::newRow("header names none")
            << 0 << QStringList{} << cyrillic << "text in windows-1251 (the file names none";
        QTest::newRow("header names an unknown one")
            << 4242 << QStringList{} << cyrillic
            << "text in windows-1251 (the file names code page 4242, which is unknown";
    }
    void codepage() {
        QFETCH(int, headerCodePage);
        QFETCH(QStringList, args);
        QFETCH(QString, table);
        QFETCH(QString, used);
        QString in = sample("mdbtestdata/nwind.mdb");
        if (headerCodePage >= 0) {
            // The code page sits under a fixed RC4 stream: changing the plain
            // value changes the stored bytes by the same XOR.
            QFile f(in);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            const int stored = ProbeAccessFile(in).codePage;
            QCOMPARE(stored, 1252);
            // The plain value is stored little-endian at 0x3C. From 1252 (0x04E4) to 1251 (0x04E3)
            // the XOR is 0x0007, so only the low byte changes.
            bytes[0x3C] = char(bytes[0x3C] ^ ((stored ^ headerCodePage) & 0xFF));
            bytes[0x3D] = char(bytes[0x3D] ^ ((stored ^ headerCodePage) >> 8));
            in = out("codepage.mdb");
            QFile w(in);
            QVERIFY(w.open(QIODevice::WriteOnly));
            w.write(bytes);
            w.close();
            // The probe must read back the value just written, and libmdb must show the Cyrillic
            // name under the patched 1251 header.
            QCOMPARE(ProbeAccessFile(in).codePage, headerCodePage);
            if (headerCodePage == 1251)
                QVERIFY(QString::fromUtf8(run("mdb-tables", {"-1", in}).out)
                            .contains(QString::fromUtf8("Umsдtze")));
        }
        const QString db = out("cp.db");
        // The message naming the code page used appears on standard output even with -q.
        const Run r = run(kTool, args + QStringList{"-q", "--force", in, db});
        QVERIFY2(r.status == 0, r.err.constData());
        QVERIFY2(QString::fromUtf8(r.out).contains(used), r.out.constData());
        SqlitePtr con = openDb(db);
        QVERIFY(
            column(con.get(), "select name from sqlite_master where type='table'").contains(table));
    }

    // Under the POSIX locale of a fresh system: names with umlauts, in the
    // file's tables and in the paths, arrive as UTF-8.
    void posixLocale() {
        // Non-ASCII names for both the input and the output path. The environment removes LANG,
        // LC_CTYPE and LANGUAGE and sets LC_ALL=C, which run() does not override for the tool.
        const QString in = out(QString::fromUtf8("Beispiel-ä.mdb"));
        QFile::remove(in);
        QVERIFY(QFile::copy(sample("mdbtestdata/nwind.mdb"), in));
        const QString db = out(QString::fromUtf8("Ergebnis-ö.db"));
        const Run r = run(kTool, {"--force", in, db}, {"LC_ALL=C", "LANG", "LC_CTYPE", "LANGUAGE"});
        QVERIFY2(r.status == 0, r.err.constData());
        // C3 A4 is the UTF-8 encoding of "ä", so the table name must be printed as UTF-8 whatever
        // the locale.
        QVERIFY2(r.out.contains("] Ums\xC3\xA4tze ..."), r.out.constData());
        SqlitePtr con = openDb(db);
        QVERIFY(column(con.get(), "select name from sqlite_master where type='table'")
                    .contains(QString::fromUtf8("Umsätze")));
    }

    void jetDates_data() {
        // Days since 1899-12-30, with the fraction as the time of day. For negative values the
        // whole part picks the day and the fraction still counts forward: -1.25 is 1899-12-29
        // 06:00, and -0.5 is 1899-12-30 12:00. Results outside years 100 to 9999, and NaN, give no
        // value, shown as "".
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << 0.0 << "1899-12-30 00:00:00";
        QTest::newRow("noon 2000") << 36526.5 << "2000-01-01 12:00:00";
        QTest::newRow("before epoch, time runs forward") << -1.25 << "1899-12-29 06:00:00";
        QTest::newRow("fraction only, negative") << -0.5 << "1899-12-30 12:00:00";
        QTest::newRow("1582") << -115858.0 << "1582-10-15 00:00:00";
        QTest::newRow("first day of year 100") << -657434.0 << "0100-01-01 00:00:00";
        QTest::newRow("last second of 9999")
            << 2958465.0 + 86399.0 / 86400.0 << "9999-12-31 23:59:59";
        QTest::newRow("milliseconds") << 36526.0 + 1.5 / 86400.0 << "2000-01-01 00:00:01.500";
        // 1.9999999999 days rounds to exactly 2, giving midnight of 1900-01-01 and not 23:59:59.
        QTest::newRow("rounds up to midnight") << 1.9999999999 << "1900-01-01 00:00:00";
        QTest::newRow("year 10000") << 2958466.5 << "";
        QTest::newRow("before year 100") << -657436.0 << "";
        QTest::newRow("not a number") << std::nan("") << "";
    }
    void jetDates() {
        QFETCH(double, days);
        QFETCH(QString, text);
        QCOMPARE(JetDateText(days).value_or(QString()), text);
    }

    void jet4Text_data() {
        // Plain Jet 4 text is UTF-16LE. A leading FF FE marks compressed text: each byte is one
        // character, and a 0 byte switches to two-byte units and back. So "ab", 0, 1A 04, 0, "c"
        // gives "abКc", and in "a", 0, 1A the odd last byte is dropped.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-16") << QByteArray("M\0\x38\x04p\0", 6) << QString::fromUtf8("Mиp");
        QTest::newRow("surrogate pair")
            << QByteArray("\x3D\xD8\x00\xDE", 4) << QString::fromUtf8("😀");
        QTest::newRow("compressed runs") << QByteArray(
                                                "\xFF\xFE"
                                                "ab\0\x1A\x04\0c",
                                                9)
                                         << QString::fromUtf8("abКc");
        QTest::newRow("compressed, odd last byte") << QByteArray(
                                                          "\xFF\xFE"
                                                          "a\0\x1A",
                                                          5)
                                                   << "a";
    }
    void jet4Text() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, text);
        QCOMPARE(DecodeJet4Text(raw), text);
    }

    void pictures_data() {
        // The extension is matched without regard to case or a leading dot, as ".jpeg" for JPEG
        // and "png" show. Plain values are returned unchanged even under a wrong extension.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("file");
        const QByteArray bmp = imageBytes("BMP"), png = imageBytes("PNG"), jpg = imageBytes("JPG");
        const QByteArray gif = imageBytes("GIF");
        QTest::newRow("plain JPEG stays") << jpg << ".JPG" << int(UnwrappedPicture::Plain) << jpg;
        QTest::newRow("plain BMP with a wrong extension stays")
            << bmp << ".JPG" << int(UnwrappedPicture::Plain) << bmp;
        QTest::newRow("Paint bitmap")
            << oleWrap("PBrush", bmp) << ".BMP" << int(UnwrappedPicture::Unwrapped) << bmp;
        QTest::newRow("package with a JPEG") << oleWrap("Package", packageNative("x.jpg", jpg))
                                             << ".jpeg" << int(UnwrappedPicture::Unwrapped) << jpg;
        QTest::newRow("package with a PNG") << oleWrap("Package", packageNative("x.png", png))
                                            << "png" << int(UnwrappedPicture::Unwrapped) << png;
        // This row exists only when Qt can write GIF. The image must be found among other native
        // bytes.
        if (!gif.isEmpty())
            QTest::newRow("GIF inside other native data")
                << oleWrap("MSPhotoEd.3", QByteArray(300, '\x07') + gif + QByteArray(50, '\0'))
                << ".GIF" << int(UnwrappedPicture::Unwrapped) << gif;
        // Kept covers a found format that does not match the extension, a cut wrapper, and unknown
        // bytes. In each case the value is returned unchanged.
        const QByteArray wrongFormat = oleWrap("PBrush", bmp);
        QTest::newRow("BMP inside, .JPG named: kept")
            << wrongFormat << ".JPG" << int(UnwrappedPicture::Kept) << wrongFormat;
        const QByteArray cut = oleWrap("PBrush", bmp).left(80);
        QTest::newRow("cut wrapper: kept") << cut << ".BMP" << int(UnwrappedPicture::Kept) << cut;
        const QByteArray noise = QByteArray(200, '\x5A');
        QTest::newRow("unknown bytes: kept")
            << noise << ".BMP" << int(UnwrappedPicture::Kept) << noise;
    }
    void pictures() {
        QFETCH(QByteArray, value);
        QFETCH(QString, ext);
        QFETCH(int, kind);
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        const UnwrappedPicture u = UnwrapPicture(value, ext);
        QCOMPARE(int(u.kind), kind);
        QVERIFY(u.data == file);
        // A kept value must always come with a reason in detail.
        if (u.kind == UnwrappedPicture::Kept) QVERIFY(!u.detail.isEmpty());
    }

    // Real OLE objects: nwind's category pictures are Paint bitmaps wrapped by
    // Access; each comes out as a bitmap Qt reads.
    void realOlePictures() {
        // nwind's eight category pictures are expected, each stored as a Paint bitmap inside
        // Access's wrapper.
        const QString db = out("pics.db");
        importFile(sample("mdbtestdata/nwind.mdb"), db, "windows-1252");
        SqlitePtr con = openDb(db);
        StmtPtr st = prepare(con.get(), "select Picture from Categories");
        int n = 0;
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const QByteArray v(static_cast<const char*>(sqlite3_column_blob(st.get(), 0)),
                               sqlite3_column_bytes(st.get(), 0));
            const UnwrappedPicture u = UnwrapPicture(v, ".BMP");
            QCOMPARE(int(u.kind), int(UnwrappedPicture::Unwrapped));
            // A bitmap starts with "BM", and its size field at offset 2 must equal the unwrapped
            // length, so nothing was cut off or left trailing.
            QCOMPARE(u.data.left(2), QByteArray("BM"));
            QCOMPARE(qsizetype(qFromLittleEndian<quint32>(u.data.constData() + 2)), u.data.size());
            QVERIFY(v.contains(u.data));
            QVERIFY(!QImage::fromData(u.data, "BMP").isNull());
            ++n;
        }
        QCOMPARE(n, 8);
    }

    // The program's own schema, made in memory (nothing here writes Access
    // files): the program's layer opens the result and seeks by its indexes.
    void programSchema() {
        // Six tables shaped like the program's own, with stale plain columns that recomputePlain
        // must replace from the rich ones.
        MemorySource src;
        using J = JetType;
        TableDef e{
            "List_Entries",
            {col("Entry_ID", J::Long), col("Parent_ID", J::Long), col("Revision_ID", J::Long),
             col("Entry_type", J::Int), col("List_Title", J::Text), col("Entry_Short", J::Text),
             col("Sort_list", J::Long), col("Sort_Num", J::Long), col("Rich_Title", J::Memo),
             col("Rich_Text", J::Memo), col("Rich_After", J::Ole), col("Plain_Title", J::Text),
             col("Plain_Text", J::Memo), col("Picture_key", J::Int)},
            {idxDef("PrimaryKey", {0}, true), idxDef("Parent", {1})}};
        src.add(e, {{I(1), N(), I(1), I(0), T("Лист"), T(""), I(1), I(1),
                     T(rtf("\\u1051?\\u1080?\\u1089?\\u1090?")), N(), N(), T("stale"), T("stale"),
                     I(0)},
                    {I(2), I(1), I(1), I(0), T("Laser"), T("6A005"), I(1), I(2),
                     T(rtf("Laser  {\\b systems}")), T(rtf("First\\par Second")), B(rtf("after")),
                     T("stale"), N(), I(1)}});
        TableDef syn{
            "SYNONYM",
            {col("SYNONYM_ID", J::Long), col("ENTRY_ID", J::Long), col("SYN_NUMBER", J::Int),
             col("TEXT", J::Memo), col("Plain_Text", J::Memo), col("PARENT_ID", J::Long)},
            {idxDef("PrimaryKey", {0}, true), idxDef("SYN_SEARCH", {1, 2})}};
        src.add(syn, {{I(10), I(2), I(2), T("8401 10 00 00"), N(), I(0)},
                      {I(11), I(2), I(0), T(rtf("dual \\'ab use\\'bb")), N(), I(0)}});
        TableDef names{"SYN_NAME",
                       {col("REVISION_ID", J::Long), col("SYN_NUMBER", J::Int),
                        col("NAME", J::Text), col("IS_ADD_PARENT", J::Int)},
                       {idxDef("SYN_Search", {0, 1})}};
        src.add(names, {{I(1), I(2), T("УКТ ЗЕД"), I(1)}});
        TableDef com{
            "Comments",
            {col("comment_id", J::Long), col("entry_id", J::Long), col("expert_id", J::Long),
             col("rich_text", J::Memo), col("plain_text", J::Memo), col("plain_head", J::Text),
             col("mk_date", J::DateTime), col("show_in_kids", J::Bool)},
            {idxDef("PrimaryKey", {0}, true), idxDef("Comment_look", {1, 2}),
             idxDef("Comment_time", {1, 6})}};
        src.add(com, {{I(5), I(2), I(1), T(rtf("Line one\\par Line two")), N(), N(),
                       T("2024-03-14 10:20:00"), I(1)}});
        const QByteArray bmp = imageBytes("BMP"), png = imageBytes("PNG");
        TableDef pics{
            "List_pictures",
            {col("Picture_ID", J::Long), col("Entry_ID", J::Long), col("PictureTitle", J::Text),
             col("PictureExt", J::Text), col("Picture", J::Ole)},
            {idxDef("PrimaryKey", {0}, true), idxDef("Entry_ID", {1})}};
        src.add(pics, {{I(7), I(2), T("Scheme"), T(".BMP"), B(oleWrap("PBrush", bmp))},
                       {I(8), I(2), T("Photo"), T(".png"), B(png)},
                       {I(9), I(2), T("Odd"), T(".JPG"), B(oleWrap("PBrush", bmp))}});
        TableDef ex{"expert",
                    {col("expert_id", J::Long), col("expert_login", J::Text),
                     col("expert_pwd", J::Text), col("expert_name", J::Text)},
                    {idxDef("PrimaryKey", {0}, true)}};
        src.add(ex, {{I(1), T("expert"), T("pw"), T("Expert")}});

        ImportOptions o;
        o.source = "memory";
        o.target = out("program.db");
        o.force = true;
        o.recomputePlain = true;
        // Only picture 7 is unwrapped. Picture 8 is already a plain PNG, and picture 9 holds a
        // bitmap under ".JPG", so it is kept and a warning is given.
        const ImportSummary sum = ImportTables(src, o);
        QCOMPARE(sum.picturesUnwrapped, 1);
        QVERIFY(sum.warnings.join(u'\n').contains("List_Entries.Plain_After did not exist"));
        QVERIFY(sum.warnings.join(u'\n').contains("PictureExt is \".JPG\""));

        // The database is opened through the program's own layer, alongside a raw SQLite handle
        // for the catalog queries.
        auto db = st::db::Database::open(o.target);
        // Names: repeated ones carry their table, the others stay.
        SqlitePtr con = openDb(o.target);
        // "sql is not null" leaves out SQLite's automatic indexes. The PrimaryKey indexes are
        // absent because they become column constraints. SYN_SEARCH and SYN_Search clash
        // case-insensitively, so both carry their table name.
        QStringList idx = column(con.get(),
                                 "select name from sqlite_master where type='index' "
                                 "and sql is not null order by name");
        // ... and the program's own index for its entry queries is added.
        QCOMPARE(idx, (QStringList{"Comment_look", "Comment_time", "Entry_ID", "List_Entries_Tree",
                                   "Parent", "SYNONYM_SYN_SEARCH", "SYN_NAME_SYN_Search"}));
        QCOMPARE(sum.added.size(), 1);
        QVERIFY(column(con.get(), "select sql from sqlite_master where name='List_Entries'")
                    .value(0)
                    .contains("\"Entry_ID\" integer constraint \"PrimaryKey\" primary key"));

        st::db::TableCursor entries(db.get(), "List_Entries");
        // findKey on a cursor opened without an index name seeks by the primary key.
        QVERIFY(entries.findKey({2}));
        // As these values show, recomputed plain text is upper-cased, has its runs of spaces
        // collapsed, and is padded with one space at each end.
        QCOMPARE(entries.field("Plain_Title").toString(), QString(" LASER SYSTEMS "));
        QCOMPARE(entries.field("Plain_Text").toString(), QString(" FIRST SECOND "));
        QCOMPARE(entries.field("Plain_After").toString(), QString(" AFTER "));
        QVERIFY(entries.findKey({1}));
        QCOMPARE(entries.field("Plain_Title").toString(), QString::fromUtf8(" ЛИCT "));
        QVERIFY(entries.field("Plain_Text").isNull());  // no rich text, no plain text

        st::db::TableCursor syns(db.get(), "SYNONYM", "SYN_SEARCH");
        QVERIFY(syns.findKey({2, 2}));
        // This value is not RTF, and its plain form is the text between slashes.
        QCOMPARE(syns.field("Plain_Text").toString(), QString("/8401 10 00 00/"));
        QVERIFY(syns.findKey({2, 0}));
        QCOMPARE(syns.field("Plain_Text").toString(), QString(" DUAL \" USE\" "));
        st::db::TableCursor kinds(db.get(), "SYN_NAME", "SYN_Search");
        // A seek may give fewer values than the index has keys. Here only REVISION_ID is given for
        // the two-column SYN_Search.
        QVERIFY(kinds.findKey({1}));
        QCOMPARE(kinds.field("NAME").toString(), QString::fromUtf8("УКТ ЗЕД"));

        st::db::TableCursor comments(db.get(), "Comments", "Comment_time");
        QVERIFY(comments.findKey({2}));
        QCOMPARE(comments.field("plain_text").toString(), QString(" LINE ONE LINE TWO "));
        // plain_head keeps the case and has no padding, unlike plain_text.
        QCOMPARE(comments.field("plain_head").toString(), QString("Line one Line two"));
        QCOMPARE(comments.field("mk_date").toString(), QString("2024-03-14 10:20:00"));
        QCOMPARE(comments.field("show_in_kids").toInt(), 1);

        st::db::TableCursor pictures(db.get(), "List_pictures");
        QVERIFY(pictures.findKey({7}));
        QVERIFY(pictures.field("Picture").toByteArray() == bmp);
        QVERIFY(pictures.findKey({8}));
        QVERIFY(pictures.field("Picture").toByteArray() == png);
        QVERIFY(pictures.findKey({9}));
        QVERIFY(pictures.field("Picture").toByteArray() == oleWrap("PBrush", bmp));

        // The seeks the program makes use the copied indexes.
        StmtPtr eqp = prepare(con.get(),
                              "explain query plan select rowid,* from SYNONYM "
                              "where (ENTRY_ID,SYN_NUMBER)>=(2,0) order by "
                              "ENTRY_ID,SYN_NUMBER,rowid limit 1");
        QString plan;
        while (sqlite3_step(eqp.get()) == SQLITE_ROW)
            plan +=
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(eqp.get(), 3)));
        QVERIFY2(plan.contains("SYNONYM_SYN_SEARCH"), qPrintable(plan));

        // Without the option, plain columns are copied as stored.
        o.recomputePlain = false;
        ImportTables(src, o);
        SqlitePtr again = openDb(o.target);
        QCOMPARE(column(again.get(), "select Plain_Title from List_Entries order by Entry_ID"),
                 (QStringList{"stale", "stale"}));
    }

    // Bad input: a clear message, status 2, no output, nothing left behind.
    void badInput_data() {
        // An empty message matches any text, so those rows check only the status and the absence
        // of any output.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "no such file";
        QTest::newRow("random bytes") << "random"
                                      << "not an Access database";
        QTest::newRow("sqlite file") << "sqlite"
                                     << "not an Access database";
        QTest::newRow("cut mid-page") << "cut"
                                      << "truncated or damaged";
        QTest::newRow("header only") << "header"
                                     << "truncated or damaged";
        QTest::newRow("catalog page zeroed") << "zeroed"
                                             << "";
        QTest::newRow("cut at a page boundary") << "pages"
                                                << "";
    }
    void badInput() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString in = out("bad-" + kind + ".mdb");
        QFile src(sample("jackcess/V2003/testV2003.mdb"));
        QVERIFY(src.open(QIODevice::ReadOnly));
        QByteArray good = src.readAll();
        QByteArray bytes;
        if (kind == u"random") {
            // 64 KiB of bytes from a fixed seed, so every run tests the same noise.
            bytes.resize(64 * 1024);
            QRandomGenerator gen(7);
            for (char& c : bytes) c = char(gen.bounded(256));
        } else if (kind == u"sqlite") {
            QFile s(out("program.db"));
            // program.db from programSchema is reused when present. Otherwise only the SQLite
            // signature text is written.
            bytes = s.open(QIODevice::ReadOnly) ? s.readAll() : QByteArray("SQLite format 3");
        } else if (kind == u"cut") {
            // Half the file plus 1000 bytes, so the cut falls inside a page.
            bytes = good.left(good.size() / 2 + 1000);
        } else if (kind == u"header") {
            bytes = good.left(4096);
        } else if (kind == u"zeroed") {
            bytes = good;
            // The third 4096-byte page is replaced with zeros.
            bytes.replace(2 * 4096, 4096, QByteArray(4096, '\0'));
        } else if (kind == u"pages") {
            bytes = good.left(20 * 4096);
        }
        if (kind != u"missing") {
            QFile w(in);
            QVERIFY(w.open(QIODevice::WriteOnly));
            w.write(bytes);
        }
        const QString target = out("bad.db");
        QFile::remove(target);
        // --stall-timeout 10 limits how long the run may wait on the library. The later checks
        // only run at status 2, so one wrong status does not cause a cascade of failures.
        const Run r = run(kTool, {"-q", "--stall-timeout", "10", in, target});
        QVERIFY2(!r.crashed, r.err.constData());
        QVERIFY2(r.status == 2, r.err.constData());
        if (r.status == 2) {
            QVERIFY(r.err.contains("searchtool-import: "));
            QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
            QVERIFY(!QFile::exists(target));
        }
        QVERIFY(leftovers().isEmpty());
    }

    // A damaged copy either imports as the sound file does or stops with
    // status 2, a message and no output: nothing is dropped without a word.
    // Cuts and zeroed pages take nothing the rest does not show, so what is
    // imported is the same; bytes changed at random can change values
    // unseen (Jet keeps no checksums), so there every table and row counts.
    void damagedInput_data() {
        // Three fixed rows carry the messages they expect. The rest are 8 files × 6 damages = 48
        // rows from a generator seeded with 8, the same rows on every run while this list stays
        // unchanged.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("message");  // expected in the error, if given
        QTest::newRow("test2V2003.mdb cut to 24 576 bytes")
            << "jackcess/V2003/test2V2003.mdb"
            << "cut" << 6 << "the catalog of objects counts 21 objects, 0 could be read";
        QTest::newRow("test2V2003.mdb cut after the catalog")
            << "jackcess/V2003/test2V2003.mdb"
            << "cut" << 26 << "table MSP_PROJECTS cannot be read whole";
        QTest::newRow("test2V2007.accdb, a catalog page zeroed")
            << "jackcess/V2007/test2V2007.accdb"
            << "zero" << 17 << "the catalog of objects: page 17 is not one of its data pages";
        QRandomGenerator gen(8);
        for (const char* f :
             {"jackcess/V1997/testV1997.mdb", "jackcess/V1997/compIndexTestV1997.mdb",
              "jackcess/V2000/overflowTestV2000.mdb", "jackcess/V2003/test2V2003.mdb",
              "jackcess/V2007/complexDataTestV2007.accdb", "jackcess/V2007/test2V2007.accdb",
              "jackcess/V2010/testPromotionV2010.accdb", "mdbtestdata/nwind.mdb"}) {
            const QByteArray bytes = readFile(sample(f));
            const int pages = int(bytes.size() / pageSizeOf(bytes));
            for (const char* kind : {"cut", "cut", "zero", "zero", "bytes", "bytes"}) {
                // Page numbers run from 3 to one below the page count, so the first three pages
                // stay sound. A "bytes" row's number seeds damage() and is up to 2^30.
                const int param = QByteArray(kind) == "bytes" ? int(gen.bounded(1 << 30))
                                                              : int(gen.bounded(3, pages));
                QTest::addRow("%s %s %d", qPrintable(QFileInfo(f).fileName()), kind, param)
                    << f << kind << param << QString();
            }
        }
    }
    void damagedInput() {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(int, param);
        QFETCH(QString, message);
        const QString clean = out("clean-" + QFileInfo(file).fileName() + ".db");
        // The sound file is imported once per file name and reused by every row that damages it.
        if (!QFile::exists(clean)) importFile(sample(file), clean, QString());
        const QString in = out("damaged." + QFileInfo(file).suffix());
        QVERIFY(writeFile(in, damage(readFile(sample(file)), kind, param)));
        const QString target = out("damaged.db");
        QFile::remove(target);
        const Run r = run(kTool, {"-q", "--stall-timeout", "20", in, target});
        // Only the last 2000 bytes of standard error are shown, since repeated warnings can make
        // it long.
        QVERIFY2(!r.crashed, r.err.right(2000).constData());
        QVERIFY(leftovers().isEmpty());
        if (!message.isEmpty()) {
            QCOMPARE(r.status, 2);
            QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
        }
        if (r.status != 0) {
            QVERIFY2(r.status == 2, r.err.constData());
            QVERIFY(r.err.contains("searchtool-import: "));
            QVERIFY(!QFile::exists(target));
            return;
        }
        // A successful import must equal the sound one. Random bytes may change values unseen, so
        // only row counts are compared for them, while cuts and zeroed pages must give identical
        // content.
        QCOMPARE(rowCounts(target), rowCounts(clean));
        if (kind != u"bytes") QCOMPARE(contentOf(target), contentOf(clean));
    }

    // With --salvage a damaged file is written as far as it can be read,
    // every loss listed, and the exit status says so.
    void salvage_data() {
        // Page counts match damagedInput's fixed rows, so the same losses are now written out and
        // not refused.
        QTest::addColumn<int>("pages");  // test2V2003.mdb cut after them
        QTest::addColumn<QString>("lost");
        QTest::addColumn<QStringList>("tables");
        QTest::newRow("catalog cut")
            << 6 << "the catalog of objects counts 21 objects, 0 could be read" << QStringList{};
        QTest::newRow("rows cut") << 26 << "table MSP_PROJECTS: its definition counts 1 rows, 0"
                                  << QStringList{"MSP_PROJECTS 0"};
    }
    void salvage() {
        QFETCH(int, pages);
        QFETCH(QString, lost);
        QFETCH(QStringList, tables);
        const QString in = out("salvage.mdb");
        QVERIFY(
            writeFile(in, damage(readFile(sample("jackcess/V2003/test2V2003.mdb")), "cut", pages)));
        const QString target = out("salvaged.db");
        QFile::remove(target);
        const Run r = run(kTool, {"--salvage", in, target});
        // Status 3 means written with losses. The losses are listed on standard output after "Lost
        // (", and standard error says the output holds what could be read.
        QCOMPARE(r.status, 3);
        QVERIFY2(r.out.contains("Lost ("), r.out.constData());
        QVERIFY2(r.out.contains(lost.toUtf8()), r.out.constData());
        QVERIFY2(r.err.contains("holds what could be read"), r.err.constData());
        QCOMPARE(rowCounts(target), tables);
        QVERIFY(leftovers().isEmpty());
    }

    // Damaged properties catch libmdb in a loop while it reads the catalog:
    // steady, eating memory, or printing the same warning for ever. Each is
    // stopped well before --stall-timeout, with one line for the repeated
    // warning. The printing loop turned up among cuts of test2V2007.accdb.
    void libraryLoop_data() {
        // A loop of -1 leaves the properties alone, and a cut of 0 keeps the whole file.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("loop");  // a PropLoop of testV2003.mdb, or -1
        QTest::addColumn<int>("cut");   // pages of file kept, or 0
        QTest::addColumn<QString>("message");
        const char* base = "jackcess/V2003/testV2003.mdb";
        QTest::newRow("steady") << base << int(PropLoop::Steady) << 0
                                << "reading made no progress for too long";
        QTest::newRow("eating memory")
            << base << int(PropLoop::Growing) << 0 << "takes more and more memory";
        QTest::newRow("printing") << base << int(PropLoop::Flood) << 0
                                  << "repeats its warnings without making progress";
        QTest::newRow("printing, test2V2007.accdb cut to 67 pages")
            << "jackcess/V2007/test2V2007.accdb" << -1 << 67
            << "repeats its warnings without making progress";
    }
    void libraryLoop() {
        QFETCH(QString, file);
        QFETCH(int, loop);
        QFETCH(int, cut);
        QFETCH(QString, message);
        QByteArray bytes = readFile(sample(file));
        if (loop >= 0) bytes = propertiesLoop(bytes, PropLoop(loop));
        if (cut) bytes = damage(bytes, "cut", cut);
        const QString in = out("loop." + QFileInfo(file).suffix());
        QVERIFY(writeFile(in, bytes));
        const QString target = out("loop.db");
        QFile::remove(target);
        // The stall timeout is 300 s while the wait is 30 s. The tool must recognise each loop by
        // its own checks; otherwise run() kills it and crashed fails the row.
        const Run r = run(kTool, {"-q", "--stall-timeout", "300", in, target}, {}, 30000);
        QVERIFY2(!r.crashed, "not stopped");
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
        // Standard error below 4096 bytes shows that repeated warnings were folded, and the regex
        // requires the folded line with its "(N times)" count.
        QVERIFY2(r.err.size() < 4096, r.err.left(500).constData());
        if (message.contains(u"repeats"))
            QVERIFY2(QRegularExpression("libmdb: Warning: mdb_col_to_string called on unsupported "
                                        "data type 0\\. \\(\\d+ times\\)")
                         .match(QString::fromUtf8(r.err))
                         .hasMatch(),
                     r.err.constData());
        QVERIFY(!QFile::exists(target));
        QVERIFY(leftovers().isEmpty());
    }

    // One SIGTERM ends the run at once, even inside a libmdb call that
    // would not return.
    void signalEndsLibraryLoop() {
        // The same steady properties loop as in libraryLoop, with a long stall timeout so only the
        // signal can end the run.
        const QString in = out("steady.mdb");
        QVERIFY(writeFile(in, propertiesLoop(readFile(sample("jackcess/V2003/testV2003.mdb")),
                                             PropLoop::Steady)));
        const QString target = out("steady.db");
        QFile::remove(target);
        QProcess p;
        p.start(kTool, {"-q", "--stall-timeout", "300", in, target});
        QVERIFY(p.waitForStarted());
        // In the loop once it has spent a fifth of a second of processor time.
        auto cpuTicks = [&] {
            // Fields 14 and 15 of /proc/<pid>/stat (indexes 13 and 14 after splitting) are user
            // and system time in clock ticks. The result is -1 until the file yields enough
            // fields.
            const QList<QByteArray> f =
                readFile(QStringLiteral("/proc/%1/stat").arg(p.processId())).split(' ');
            return f.size() > 14 ? f[13].toLongLong() + f[14].toLongLong() : -1;
        };
        const qint64 hz = sysconf(_SC_CLK_TCK);
        // hz / 5 ticks is 20 at 100 Hz, that is 0.2 s of processor time, so the process is inside
        // the loop when the signal arrives.
        QTRY_VERIFY_WITH_TIMEOUT(cpuTicks() >= hz / 5, 10000);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        // The program must exit by itself with status 130 and print "interrupted". A death by the
        // signal would show as CrashExit.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        QVERIFY(p.readAllStandardError().contains("interrupted"));
        QVERIFY(!QFile::exists(target));
        QVERIFY(leftovers().isEmpty());
    }

    // libmdb's lines on standard error: counted by kind (their numbers
    // aside), the first of each kept, fd 2 given back afterwards.
    void libraryWarnings() {
        // fd 2 is stat'ed before and after, so a restored standard error can be proved by device
        // and inode.
        struct stat before {
        }, after{};
        QCOMPARE(fstat(STDERR_FILENO, &before), 0);
        QStringList report;
        quint64 lines = 0;
        {
            LibraryWarnings w;
            // Everything written to stderr in this block is captured, and stop() ends the capture
            // before the report is read.
            for (int i = 0; i < 5000; ++i) fprintf(stderr, "Warning: type 0.\n");
            fprintf(stderr, "offset 4096 is beyond EOF\n");
            fprintf(stderr, "offset 8192 is beyond EOF\n");
            fprintf(stderr, "ERROR: can't find index #1.\n\n   \n");
            for (int i = 0; i < 30; ++i) fprintf(stderr, "kind %c\n", 'a' + i);
            fprintf(stderr, "no line end");
            w.stop();
            report = w.report();
            lines = w.lines();
        }
        // 5034 lines: 5000, 2 "offset" lines, 1 ERROR line (the empty and blank lines after it are
        // not counted), 30 "kind" lines, and the unterminated last line.
        QCOMPARE(lines, quint64(5000 + 2 + 1 + 30 + 1));
        QCOMPARE(report.value(0), QString("libmdb: Warning: type 0. (5000 times)"));
        QCOMPARE(report.value(1),
                 QString("libmdb: offset 4096 is beyond EOF (2 times, with other numbers)"));
        QCOMPARE(report.value(2), QString("libmdb: ERROR: can't find index #1."));
        QCOMPARE(report.value(3), QString("libmdb: kind a"));
        // Lines are grouped by text with numbers ignored, keeping the first text seen. 34 kinds
        // arise: type 0, offset, ERROR, 30 "kind" lines and "no line end". 20 are listed and one
        // summary line counts the other 14, which makes 21 entries.
        QCOMPARE(report.size(), 21);
        QCOMPARE(report.last(), QString("libmdb: 14 more warnings of other kinds"));
        // Standard error is the test's own again.
        QCOMPARE(fstat(STDERR_FILENO, &after), 0);
        QCOMPARE(after.st_dev, before.st_dev);
        QCOMPARE(after.st_ino, before.st_ino);
    }

    // Exit status 1 is for usage errors: a target that exists without --force, the input named as
    // its own target, an unknown code page, and a missing target argument.
    void existingOutput() {
        const QString in = sample("jackcess/V2003/testV2003.mdb");
        const QString target = out("exists.db");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();
        Run r = run(kTool, {in, target});
        QCOMPARE(r.status, 1);
        QVERIFY(r.err.contains("--force"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The refused run must leave the existing file's bytes as they were.
        QCOMPARE(f.readAll(), QByteArray("precious"));
        f.close();
        r = run(kTool, {"--force", in, target});
        QCOMPARE(r.status, 0);
        // testV2003.mdb has four tables, shown by "[1/4]" progress and the "tables: 4" summary.
        QVERIFY(r.out.contains("[1/4]"));  // progress, table by table
        QVERIFY(r.out.contains("tables: 4"));
        QVERIFY(LooksLikeAccessFile(in));
        QVERIFY(!LooksLikeAccessFile(target));
        QVERIFY(openDb(target));
        // The input itself is never a target, forced or not.
        QFile::copy(in, out("self.mdb"));
        r = run(kTool, {"--force", out("self.mdb"), out("self.mdb")});
        QCOMPARE(r.status, 1);
        QVERIFY(LooksLikeAccessFile(out("self.mdb")));
        QCOMPARE(run(kTool, {"--codepage", "no-such-page", in, out("x.db")}).status, 1);
        QCOMPARE(run(kTool, {in}).status, 1);
        QVERIFY(run(kTool, {"--help"}).out.contains("--recompute-plain"));
        QVERIFY(leftovers().isEmpty());
    }

    // Stopped from the progress report: no target, no temporary file.
    void cancelLeavesNothing() {
        // The importer reports its temporary path through tempFile. Empty paths are ignored, so
        // temp keeps the last real one.
        ImportOptions o;
        o.source = sample("mdbtestdata/nwind.mdb");
        o.target = out("cancelled.db");
        QString temp;
        o.tempFile = [&](const QString& p) {
            if (!p.isEmpty()) temp = p;
        };
        int calls = 0;
        // Calls 1 to 3 return true and call 4 returns false, which makes the importer throw
        // ImportError with status Cancelled.
        o.progress = [&](const ImportProgress&) { return ++calls < 4; };
        try {
            ImportAccessDatabase(o);
            QFAIL("not stopped");
        } catch (const ImportError& e) {
            QCOMPARE(int(e.status()), int(ImportError::Cancelled));
        }
        QVERIFY(!temp.isEmpty());
        QVERIFY(!QFile::exists(temp));
        QVERIFY(!QFile::exists(o.target));
    }

    // Killed at any moment, the target is either absent or complete.
    void killedImportLeavesNoHalfFile_data() {
        // SIGTERM goes through the program's own handler. SIGKILL cannot be caught, so only the
        // target's all-or-nothing state is checked for it.
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void killedImportLeavesNoHalfFile() {
        QFETCH(int, signal);
        const QString in = sample("jackcess/V2003/testV2003.mdb");
        const QString full = out("full.db");
        importFile(in, full, "windows-1251");
        // "rows of Table1/objects in the catalog" from a complete import is the reference any
        // surviving target must equal.
        const QString count =
            "select (select count(*) from Table1)||'/'||(select count(*) from "
            "sqlite_master)";
        const QStringList want = column(openDb(full).get(), count);
        int interrupted = 0;
        // The rising delays try to hit different stages of the run. At least one must leave no
        // target, so the interrupted path is really exercised.
        for (int delayMs : {0, 2, 5, 10, 20, 40, 80}) {
            const QString target = out("killed.db");
            QFile::remove(target);
            QProcess p;
            p.start(kTool, {"-q", in, target});
            QVERIFY(p.waitForStarted());
            QThread::msleep(delayMs);
            ::kill(pid_t(p.processId()), signal);
            QVERIFY(p.waitForFinished(30000));
            if (QFile::exists(target)) {
                QCOMPARE(column(openDb(target).get(), count), want);
            } else {
                ++interrupted;
                if (signal == SIGTERM) {
                    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u' ')));
                    // A SIGTERM run either died by the signal or exited by itself with 130, and
                    // left no temporary file.
                    QVERIFY(p.exitStatus() == QProcess::CrashExit || p.exitCode() == 130);
                }
            }
            // Temporary files that SIGKILL left are removed, so the next delay starts clean.
            for (const QString& l : leftovers()) QFile::remove(dir.filePath(l));  // SIGKILL's
        }
        QVERIFY(interrupted > 0);
    }

    void probe_data() {
        // version is the header's version number as ProbeAccessFile reports it. A non-Access or
        // missing file gives ok false, version -1, code page 0 and a non-empty problem text.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("looksLike");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("codePage");  // as libmdb reads it (MdbFile::code_page)
        QTest::newRow("Jet 3") << sample("mdbtestdata/nwind.mdb") << true << 0 << 1252;
        QTest::newRow("Jet 4") << sample("jackcess/V2003/testV2003.mdb") << true << 1 << 1252;
        QTest::newRow("ACE") << sample("jackcess/V2010/testV2010.accdb") << true << 3 << 1252;
        QTest::newRow("not Access") << QString(ST_SOURCE_DIR "/CMakeLists.txt") << false << -1 << 0;
        QTest::newRow("missing") << out("none.mdb") << false << -1 << 0;
    }
    void probe() {
        QFETCH(QString, file);
        QFETCH(bool, looksLike);
        QFETCH(int, version);
        QFETCH(int, codePage);
        QCOMPARE(LooksLikeAccessFile(file), looksLike);
        const AccessHeader h = ProbeAccessFile(file);
        QCOMPARE(h.ok, looksLike);
        QCOMPARE(h.version, version);
        QCOMPARE(h.codePage, codePage);
        QCOMPARE(h.problem.isEmpty(), looksLike);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
