/*
 * Reads an Access file through libmdb so that its tables can be imported. The constructor probes
 * the header, settles the code page used for Jet 3 text, opens the file under a global lock with
 * libmdb's environment variables set, and reads the catalog into TableDefs alongside the libmdb
 * table definitions. readRows then streams the rows of one table to a sink as Cells, after
 * checking the table's usage map against the page headers it reads with its own QFile; unreadable
 * or partial values go into the losses, notes on kept values into the remarks. Long loops bump a
 * global heartbeat counter, and a flag marks the definitions phase, both readable through static
 * functions.
 */
#include "tools/import/accessreader.h"

// glib and iconv first: mdbtools.h includes them inside its extern "C" block,
// which C++ headers do not survive.
#include <glib.h>
#include <iconv.h>
// clang-format off
#include <mdbtools.h>
// clang-format on

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "text/codepage.h"
#include "tools/import/accessprobe.h"
#include "tools/import/jetvalues.h"

namespace st::import {
namespace {

// The counter only ever grows, so a watcher detects progress by a change in its value; relaxed
// ordering is enough because only the count matters.
std::atomic<quint64> g_heartbeat{0};
// Set while a DefinitionsPhase object lives, which in the constructor spans the opening of the
// file and the reading of the catalog.
std::atomic<bool> g_definitions{false};

class DefinitionsPhase {
  public:
    DefinitionsPhase() { g_definitions = true; }
    ~DefinitionsPhase() { g_definitions = false; }
    DefinitionsPhase(const DefinitionsPhase&) = delete;
    DefinitionsPhase& operator=(const DefinitionsPhase&) = delete;
};

void beat() {
    g_heartbeat.fetch_add(1, std::memory_order_relaxed);
}

// Trims and lowercases first, so " CP1251 " matches.
bool isCp1251(const QString& cp) {
    const QString c = cp.trimmed().toLower();
    return c == u"windows-1251" || c == u"cp1251" || c == u"1251" || c == u"win1251";
}

// Any 1251 spelling becomes "CP1251", a bare number gets a CP prefix ("1252" becomes "CP1252"),
// and any other name is passed on as it is.
QByteArray iconvName(const QString& cp) {
    if (isCp1251(cp)) return QByteArrayLiteral("CP1251");
    const QString c = cp.trimmed();
    bool digits = false;
    c.toInt(&digits);
    return digits ? "CP" + c.toLatin1() : c.toLatin1();
}

// iconv from a code page to UTF-8.
class Iconv {
  public:
    // iconv_open returns (iconv_t)-1 on failure, which is exactly what valid() tests.
    explicit Iconv(const QByteArray& from) : cd_(iconv_open("UTF-8", from.constData())) {}
    ~Iconv() {
        if (valid()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    QString decode(const QByteArray& in) {
        QByteArray out;
        // One input byte never needs more than four UTF-8 bytes, and the fallback below writes at
        // most two.
        out.resize(in.size() * 4 + 4);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = size_t(in.size());
        char* dst = out.data();
        size_t dstLeft = size_t(out.size());
        // Resets the conversion state, so each value starts fresh.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (srcLeft > 0) {
            // A result other than -1 means all the input was converted.
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
            if (errno == E2BIG) break;  // cannot happen: four bytes per byte is enough
            // A byte the code page leaves undefined becomes the character of
            // the same number, as Windows reads it (and text/codepage.h does).
            const auto b = static_cast<unsigned char>(*src);
            ++src;
            --srcLeft;
            // A byte below 0x80 is written as it is; any other byte becomes its two-byte UTF-8
            // form, e.g. 0x98 becomes 0xC2 0x98.
            if (dstLeft >= 2) {
                *dst++ = char(b < 0x80 ? b : 0xC0 | (b >> 6));
                --dstLeft;
                if (b >= 0x80) {
                    *dst++ = char(0x80 | (b & 0x3F));
                    --dstLeft;
                }
            }
        }
        // Shrinks the buffer to the bytes actually written.
        out.truncate(dst - out.data());
        return QString::fromUtf8(out);
    }

  private:
    iconv_t cd_;
};

// libmdb takes its text settings from the environment when a file is opened.
class ScopedEnv {
  public:
    // The earlier value is saved so the destructor can restore it; a null value unsets the
    // variable. Only the name pointer is stored, so the name must outlive the object, as the
    // string literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = QByteArray(old);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->constData(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// The environment is process-wide, so this mutex keeps concurrent readers from overlapping their
// settings around mdb_open.
std::mutex g_openMutex;

// Deleters that hand handles and table definitions back to libmdb for release.
struct MdbClose {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFree {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbClose>;
using TablePtr = std::unique_ptr<MdbTableDef, TableFree>;

// Bounded by MDB_MAX_OBJ_NAME, so a name that fills its buffer without a terminator is still read
// safely.
QString nameOf(const char* s) {
    return QString::fromUtf8(s, qsizetype(strnlen(s, MDB_MAX_OBJ_NAME)));
}

// A note on one value: a remark, or data that could not be read.
struct ValueNote {
    QString text;
    bool lost = false;
    void lose(const QString& t) { text = t, lost = true; }
};

// A damaged column would repeat its complaint for every row: the first few
// are listed, the rest counted.
class RepeatedNotes {
  public:
    // Holds a reference, so the list must outlive this object.
    explicit RepeatedNotes(QStringList& list) : list_(list) {}
    void add(const QString& where, qint64 row, const QString& text) {
        // Counts are kept per place: a column failing in 10 rows lists its first 3 rows, and
        // finish adds "the same in 7 further rows".
        if (++seen_[where] <= kListed)
            list_ << QStringLiteral("%1, row %2: %3").arg(where).arg(row).arg(text);
    }
    // The counts, once reading is done.
    void finish() {
        // The QMap keeps the summary lines in key order.
        for (auto it = seen_.cbegin(); it != seen_.cend(); ++it)
            if (it.value() > kListed)
                list_ << QStringLiteral("%1: the same in %2 further rows")
                             .arg(it.key())
                             .arg(it.value() - kListed);
    }

  private:
    static constexpr int kListed = 3;
    QStringList& list_;
    QMap<QString, int> seen_;
};

}  // namespace

// Values outside the enum fall through to "type 0x" followed by at least two lowercase hex digits.
QString JetTypeName(int type) {
    switch (JetType(type)) {
        case JetType::Bool:
            return QStringLiteral("Yes/No");
        case JetType::Byte:
            return QStringLiteral("Byte");
        case JetType::Int:
            return QStringLiteral("Integer");
        case JetType::Long:
            return QStringLiteral("Long Integer");
        case JetType::Money:
            return QStringLiteral("Currency");
        case JetType::Float:
            return QStringLiteral("Single");
        case JetType::Double:
            return QStringLiteral("Double");
        case JetType::DateTime:
            return QStringLiteral("Date/Time");
        case JetType::Binary:
            return QStringLiteral("Binary");
        case JetType::Text:
            return QStringLiteral("Text");
        case JetType::Ole:
            return QStringLiteral("OLE Object");
        case JetType::Memo:
            return QStringLiteral("Memo");
        case JetType::Guid:
            return QStringLiteral("Replication ID");
        case JetType::Numeric:
            return QStringLiteral("Decimal");
        case JetType::Complex:
            return QStringLiteral("Attachment/multi-value");
        case JetType::ExtDateTime:
            return QStringLiteral("Date/Time Extended");
    }
    return QStringLiteral("type 0x%1").arg(type, 2, 16, QLatin1Char('0'));
}

// The windows-125x pages and 874 get windows- names, and all others a CP prefix, e.g. 437 becomes
// "CP437".
QString CodepageName(int number) {
    if ((number >= 1250 && number <= 1258) || number == 874)
        return QStringLiteral("windows-%1").arg(number);
    return QStringLiteral("CP%1").arg(number);
}

// A code page is known if it is a 1251 spelling or iconv can open a conversion from it to UTF-8.
bool IsKnownCodepage(const QString& codepage) {
    if (isCp1251(codepage)) return true;
    return Iconv(iconvName(codepage)).valid();
}

// Lets code outside this reader advance the same heartbeat.
void NoteProgress() {
    beat();
}

quint64 AccessReader::heartbeat() {
    return g_heartbeat.load(std::memory_order_relaxed);
}

bool AccessReader::readingDefinitions() {
    return g_definitions;
}

// Index i names the same table in tables and mdbTables, and readRows takes that index.
struct AccessReader::Impl {
    MdbPtr mdb;
    std::vector<TablePtr> mdbTables;  // parallel to tables
    QList<TableDef> tables;
    QStringList skipped;
    AccessHeader header;
    bool jet3 = false;
    QString codepage, codepageOrigin;
    bool cp1251 = true;
    std::unique_ptr<Iconv> iconv;
    qint64 pages = 0;
    QFile file;  // for page headers, apart from libmdb's reading
    QStringList lost;

    // Text in Jet 4 and later goes through DecodeJet4Text whatever the code page; Jet 3 text goes
    // through the built-in 1251 table or the iconv converter.
    QString decodeText(const QByteArray& raw) {
        if (!jet3) return DecodeJet4Text(raw);
        if (cp1251) return st::text::decodeCp1251(raw);
        return iconv->decode(raw);
    }

    void readCatalog();
    QStringList checkPages(MdbTableDef* t);
    TableDef describe(MdbTableDef* t);
    QByteArray readLong(const unsigned char* p, int siz, ValueNote* note);
    void decode(const ColumnDef& col, const MdbField& f, Cell& cell, ValueNote* note);
};

// Throws ReadError for a bad header, an unknown code page, a file that cannot be opened, a version
// mismatch or an unreadable catalog.
AccessReader::AccessReader(const QString& path, const QString& codepage)
    : d(std::make_unique<Impl>()) {
    d->header = ProbeAccessFile(path);
    if (!d->header.ok) throw ReadError(QStringLiteral("%1: %2").arg(path, d->header.problem));
    d->jet3 = d->header.version == 0;
    bool number = false;
    // A number is turned into a name, "1252" into "windows-1252" and "437" into "CP437"; any other
    // text is kept trimmed.
    const int given = codepage.trimmed().toInt(&number);
    d->codepage = number ? CodepageName(given) : codepage.trimmed();
    d->codepageOrigin = QStringLiteral("as given");
    if (codepage.isEmpty()) {
        // Jet 3 files name their code page in the header; files that name
        // none (or one iconv does not know) are read as the lists' own.
        const int named = d->header.codePage;
        d->codepage = CodepageName(named);
        d->codepageOrigin = QStringLiteral("the file's own");
        // Falls back to windows-1251 when the header names no code page or iconv cannot read the
        // one it names, and codepageOrigin says which case applied.
        if (named == 0 || !IsKnownCodepage(d->codepage)) {
            d->codepage = QStringLiteral("windows-1251");
            d->codepageOrigin = named == 0 ? QStringLiteral("the file names none; the default")
                                           : QStringLiteral(
                                                 "the file names code page %1, which is unknown; "
                                                 "the default")
                                                 .arg(named);
        }
    }
    d->cp1251 = isCp1251(d->codepage);
    // An unknown code page given explicitly throws here, even for a Jet 4 file, whose text never
    // uses it.
    if (!d->cp1251) {
        d->iconv = std::make_unique<Iconv>(iconvName(d->codepage));
        if (!d->iconv->valid())
            throw ReadError(QStringLiteral("unknown code page %1").arg(d->codepage));
    }
    // The probe has already guaranteed a whole number of pages.
    d->pages = QFileInfo(path).size() / d->header.pageSize;
    d->file.setFileName(path);
    if (!d->file.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("%1: %2").arg(path, d->file.errorString()));
    // The flag stays set until the constructor returns or throws.
    DefinitionsPhase phase;
    {
        std::lock_guard<std::mutex> lock(g_openMutex);
        const QByteArray cs = iconvName(d->codepage);
        // The variables apply only for the duration of mdb_open and are restored when the block
        // ends, still under the lock.
        ScopedEnv jet3("MDB_JET3_CHARSET", cs.constData());
        ScopedEnv utf8("MDB_ICONV", "UTF-8");
        // MDBOPTS is unset during the open, so options from the user's environment do not apply.
        ScopedEnv opts("MDBOPTS", nullptr);
        d->mdb.reset(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    }
    if (!d->mdb) throw ReadError(QStringLiteral("%1: libmdb cannot open the file").arg(path));
    // A file that libmdb parses as a different version than the probe found is refused.
    if (int(d->mdb->f->jet_version) != d->header.version)
        throw ReadError(
            QStringLiteral("%1: the header and libmdb disagree on the version").arg(path));
    d->readCatalog();
}

AccessReader::~AccessReader() = default;

QString AccessReader::format() const {
    return d->header.format;
}

bool AccessReader::isJet3() const {
    return d->jet3;
}

// Empty for Jet 4 and later, whose text does not depend on it.
QString AccessReader::codepage() const {
    return d->jet3 ? d->codepage : QString();
}

QString AccessReader::codepageOrigin() const {
    return d->jet3 ? d->codepageOrigin : QString();
}

const QList<TableDef>& AccessReader::tables() const {
    return d->tables;
}

const QStringList& AccessReader::skippedObjects() const {
    return d->skipped;
}

const QStringList& AccessReader::lostObjects() const {
    return d->lost;
}

// The pages a table's usage map lists must be its data pages: a page beyond
// the end of the file or of another kind means rows that libmdb would pass
// over without a word.
QStringList AccessReader::Impl::checkPages(MdbTableDef* t) {
    // Only the first three problems are listed; the rest are counted.
    QStringList bad;
    int more = 0;
    auto note = [&](const QString& s) {
        if (bad.size() < 3)
            bad << s;
        else
            ++more;
    };
    // The table's definition page, which bytes 4 to 7 of each of its data pages must name.
    const quint32 owner = quint32(t->entry->table_pg);
    qint64 seen = 0;
    for (gint32 pg = 0;;) {
        // The loop stops when the next page is not beyond the current one (0, negative, or
        // backwards), or after visiting more pages than the file holds.
        const gint32 next =
            mdb_map_find_next(mdb.get(), t->usage_map, guint(t->map_sz), guint32(pg));
        // 0: no more; below 0: a map libmdb does not know, which makes it
        // look at every page of the file itself.
        if (next <= pg || ++seen > pages) break;
        pg = next;
        beat();
        // A page past the end of the file is noted and never read.
        if (pg >= pages) {
            note(QStringLiteral("page %1 lies beyond the end of the file (%2 pages)")
                     .arg(pg)
                     .arg(pages));
            continue;
        }
        unsigned char head[8] = {0};
        if (!file.seek(qint64(pg) * header.pageSize) ||
            file.read(reinterpret_cast<char*>(head), 8) != 8) {
            note(QStringLiteral("page %1 cannot be read").arg(pg));
            continue;
        }
        // The check requires a first byte of 0x01 and the owner in bytes 4 to 7; either mismatch
        // is noted.
        if (head[0] != 0x01 || qFromLittleEndian<quint32>(head + 4) != owner)
            note(QStringLiteral("page %1 is not one of its data pages (it is damaged or was "
                                "overwritten)")
                     .arg(pg));
    }
    // E.g. five bad pages give three listed lines and "2 more such pages".
    if (more) bad << QStringLiteral("%1 more such pages").arg(more);
    return bad;
}

void AccessReader::Impl::readCatalog() {
    // The catalog is a table (MSysObjects, defined on page 2) that libmdb
    // reads like any other, passing over pages it cannot read.
    MdbCatalogEntry catalog{};
    // An entry for MSysObjects on page 2 is built by hand so that its usage map can be checked
    // before libmdb reads the catalog.
    catalog.mdb = mdb.get();
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;
    strcpy(catalog.object_name, "MSysObjects");
    qint64 catalogRows = -1;
    // If this read fails, catalogRows stays -1 and the count comparison below never fires.
    if (TablePtr t{mdb_read_table(&catalog)}) {
        catalogRows = t->num_rows;
        for (const QString& bad : checkPages(t.get()))
            lost << QStringLiteral(
                        "the catalog of objects: %1; the objects listed there are missing")
                        .arg(bad);
    }
    if (!mdb_read_catalog(mdb.get(), MDB_ANY))
        throw ReadError(
            QStringLiteral("the catalog of objects cannot be read: the file is damaged"));
    if (catalogRows > qint64(mdb->num_catalog))
        lost << QStringLiteral(
                    "the catalog of objects counts %1 objects, %2 could be read: "
                    "tables are missing")
                    .arg(catalogRows)
                    .arg(mdb->num_catalog);
    QMap<QString, int> others;  // object kind -> count, for the summary
    // Bounded by both the catalog count and the array length, in case the two differ.
    for (unsigned i = 0; i < mdb->num_catalog && i < mdb->catalog->len; ++i) {
        beat();
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const QString name = nameOf(e->object_name);
        if (e->object_type == MDB_LINKED_TABLE) {
            skipped << QStringLiteral("linked table %1: its rows live in another file").arg(name);
            continue;
        }
        if (e->object_type != MDB_TABLE) {
            // Other object kinds are counted by name for the summary; kinds outside this list are
            // dropped without a note.
            if (e->object_type == MDB_FORM || e->object_type == MDB_QUERY ||
                e->object_type == MDB_REPORT || e->object_type == MDB_MACRO ||
                e->object_type == MDB_MODULE)
                ++others[QString::fromUtf8(mdb_get_objtype_string(e->object_type)).toLower()];
            continue;
        }
        if (!mdb_is_user_table(e)) continue;  // MSys* and hidden system tables
        TablePtr t(mdb_read_table(e));
        if (!t) {
            lost << QStringLiteral("table %1: its definition cannot be read").arg(name);
            continue;
        }
        // The columns must read, must match num_cols, and there must be at least one.
        if (!mdb_read_columns(t.get()) || t->num_cols != t->columns->len || t->num_cols == 0) {
            lost << QStringLiteral("table %1: its columns cannot be read").arg(name);
            continue;
        }
        // The result is not checked; describe copes with missing indices.
        mdb_read_indices(t.get());
        // Both lists are appended together, which keeps them parallel.
        tables << describe(t.get());
        mdbTables.push_back(std::move(t));
    }
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        skipped << QStringLiteral("%1 %2 object(s): only tables are copied")
                       .arg(it.value())
                       .arg(it.key());
}

TableDef AccessReader::Impl::describe(MdbTableDef* t) {
    TableDef td;
    td.name = nameOf(t->name);
    td.declaredRows = t->num_rows;
    for (unsigned c = 0; c < t->num_cols; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
        ColumnDef cd;
        cd.name = nameOf(col->name);
        cd.type = col->col_type;
        cd.size = col->col_size;
        cd.precision = col->col_prec;
        cd.scale = col->col_scale;
        cd.autoNumber = col->is_long_auto;
        // Any column with an Expression property counts as calculated, and decode unwraps its
        // values.
        cd.calculated = mdb_col_get_prop(col, "Expression") != nullptr;
        td.columns << cd;
    }
    for (unsigned x = 0; t->indices && x < t->num_idxs && x < t->indices->len; ++x) {
        auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, x));
        IndexDef id;
        id.name = nameOf(idx->name);
        id.primary = idx->index_type == 1;
        id.relationship = idx->index_type == 2;
        id.unique = id.primary || (idx->flags & MDB_IDX_UNIQUE);
        bool keysOk = true;
        for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
            // key_col_num is 1-based: 0, or a number beyond the column count, makes the index's
            // keys invalid.
            const int pos = idx->key_col_num[k] - 1;
            if (pos < 0 || pos >= int(t->num_cols)) keysOk = false;
            id.keys << IndexKey{pos, idx->key_col_order[k] == MDB_DESC};
        }
        // An index with invalid keys or too many of them is still kept, but with an empty key
        // list.
        if (!keysOk || idx->num_keys > MDB_MAX_IDX_COLS) id.keys.clear();
        td.indexes << id;
    }
    return td;
}

// The reference holds a 4-byte length with flags in its top two bits, a 4-byte page-and-row
// pointer, and then any inline bytes. The top bit means inline, the next bit means one row
// elsewhere, and neither means a chain of rows; with both bits set, nothing is read and the value
// is reported as missing unless its declared length is 0.
QByteArray AccessReader::Impl::readLong(const unsigned char* p, int siz, ValueNote* note) {
    if (siz < MDB_MEMO_OVERHEAD) {
        note->lose(QStringLiteral("its %1-byte reference is too short").arg(siz));
        return {};
    }
    const quint32 lenFlags = qFromLittleEndian<quint32>(p);
    const quint32 declared = lenFlags & 0x3FFFFFFF;
    quint32 pgRow = qFromLittleEndian<quint32>(p + 4);
    QByteArray out;
    const qint64 limit = pages * mdb->fmt->pg_size;  // no value is larger than the file
    if (lenFlags & 0x80000000) {
        out = QByteArray(reinterpret_cast<const char*>(p + MDB_MEMO_OVERHEAD),
                         siz - MDB_MEMO_OVERHEAD);
    } else if (lenFlags & 0x40000000) {
        void* buf = nullptr;
        int off = 0;
        size_t len = 0;
        if (mdb_find_pg_row(mdb.get(), int(pgRow), &buf, &off, &len) != 0) {
            // The pointer's low byte is the row, so shifting right by 8 gives the page.
            note->lose(QStringLiteral("its page %1 cannot be read").arg(pgRow >> 8));
            return {};
        }
        out = QByteArray(static_cast<const char*>(buf) + off, qsizetype(len));
    } else if ((lenFlags & 0xC0000000) == 0) {
        std::unordered_set<quint32> seen;
        // The reservation is capped at the file size, so a damaged length cannot force a huge
        // allocation.
        out.reserve(qsizetype(std::min<qint64>(declared, limit)));
        // Reading stops at a null pointer, at the declared length, or at the file size.
        while (pgRow != 0 && out.size() < qsizetype(declared) && out.size() < limit) {
            beat();
            // A row met twice means the chain loops back on itself.
            if (!seen.insert(pgRow).second) {
                note->lose(QStringLiteral("its chain of pages runs in a circle"));
                break;
            }
            void* buf = nullptr;
            int off = 0;
            size_t len = 0;
            if (mdb_find_pg_row(mdb.get(), int(pgRow), &buf, &off, &len) != 0 || len < 4) {
                note->lose(QStringLiteral("its page %1 cannot be read").arg(pgRow >> 8));
                break;
            }
            const auto* b = static_cast<const unsigned char*>(buf) + off;
            // The first 4 bytes of each piece point to the next piece, and the rest is data.
            pgRow = qFromLittleEndian<quint32>(b);
            out.append(reinterpret_cast<const char*>(b + 4), qsizetype(len - 4));
        }
    }
    // A general shortfall is noted only when no specific note was made, e.g. "4000 of its 5000
    // bytes could be read".
    if (out.size() != qsizetype(declared) && note->text.isEmpty())
        note->lose(
            QStringLiteral("%1 of its %2 bytes could be read").arg(out.size()).arg(declared));
    // Pieces that overshoot the declared length are cut back to it.
    if (out.size() > qsizetype(declared)) out.truncate(declared);
    return out;
}

void AccessReader::Impl::decode(const ColumnDef& col, const MdbField& f, Cell& cell,
                                ValueNote* note) {
    // Yes/No is handled before the null check, because its null bit is the value itself.
    if (col.type == int(JetType::Bool)) {
        // A Yes/No value lives in the null bit: set means Yes.
        cell.setInt(f.is_null ? 0 : 1);
        return;
    }
    if (f.is_null) {
        cell.setNull();
        return;
    }
    // p points into libmdb's page buffer for the current row, so it is valid only until the next
    // fetch.
    const unsigned char* p = mdb->pg_buf + f.start;
    int n = f.siz;
    int start = f.start;
    if (col.calculated) {
        // A calculated value sits in a wrapper: 16 bytes, its length, itself.
        const quint32 len = n >= 20 ? qFromLittleEndian<quint32>(p + 16) : 0xFFFFFFFF;
        if (len > quint32(n - 20)) {
            note->text = QStringLiteral("a calculated value without its wrapper");
            cell.setNull();
            return;
        }
        p += 20;
        // start moves as well, because mdb_numeric_to_string reads by offset into the page buffer.
        start += 20;
        n = int(len);
        // Text and whole numbers are stored as such; other results (doubles
        // kept as currency, decimals, long texts by reference) are not read.
        const int t = col.type;
        const bool plain = t == int(JetType::Text) || (t == int(JetType::Long) && n == 4) ||
                           (t == int(JetType::Int) && n == 2) ||
                           (t == int(JetType::Byte) && n == 1);
        if (!plain) {
            note->text = QStringLiteral(
                             "a calculated %1 value (Access computes it from other "
                             "columns) in a stored form this importer does not read; "
                             "left empty")
                             .arg(JetTypeName(t));
            cell.setNull();
            return;
        }
    }
    // On a short value, need sets the cell to null and records a loss.
    auto need = [&](int bytes) {
        if (n >= bytes) return true;
        note->lose(QStringLiteral("a %1-byte value where %2 bytes belong").arg(n).arg(bytes));
        cell.setNull();
        return false;
    };
    switch (JetType(col.type)) {
        case JetType::Bool:
            break;
        case JetType::Byte:
            if (need(1)) cell.setInt(p[0]);
            return;
        case JetType::Int:
            if (need(2)) cell.setInt(qFromLittleEndian<qint16>(p));
            return;
        case JetType::Long:
        // Complex values are read as 4-byte integers.
        case JetType::Complex:
            if (need(4)) cell.setInt(qFromLittleEndian<qint32>(p));
            return;
        case JetType::Money:
            // Currency: a count of ten-thousandths.
            if (need(8)) cell.setReal(double(qFromLittleEndian<qint64>(p)) / 10000.0);
            return;
        case JetType::Float:
            if (need(4)) cell.setReal(qFromLittleEndian<float>(p));
            return;
        case JetType::Double:
            if (need(8)) cell.setReal(qFromLittleEndian<double>(p));
            return;
        case JetType::DateTime:
            if (need(8)) {
                // Days that JetDateText cannot turn into text are kept as the raw number, with a
                // remark.
                const double days = qFromLittleEndian<double>(p);
                if (const std::optional<QString> t = JetDateText(days)) {
                    cell.setText(*t);
                } else {
                    cell.setReal(days);
                    note->text = QStringLiteral(
                                     "date %1 lies outside the years 100-9999; kept as "
                                     "its number of days")
                                     .arg(days, 0, 'g', 17);
                }
            }
            return;
        case JetType::Binary:
            cell.setBlob(QByteArray(reinterpret_cast<const char*>(p), n));
            return;
        case JetType::Text:
            // fromRawData does not copy, which is fine because the text is decoded before the page
            // buffer changes.
            cell.setText(decodeText(QByteArray::fromRawData(reinterpret_cast<const char*>(p), n)));
            return;
        case JetType::Memo:
            cell.setText(decodeText(readLong(p, n, note)));
            return;
        case JetType::Ole:
            cell.setBlob(readLong(p, n, note));
            return;
        case JetType::Guid:
            if (need(16)) cell.setText(GuidText(p));
            return;
        case JetType::Numeric:
            if (need(17)) {
                // The string libmdb returns is released with g_free; a null result is treated as
                // empty text.
                char* s = mdb_numeric_to_string(mdb.get(), start, col.scale, col.precision);
                const QByteArray text(s ? s : "");
                g_free(s);
                bool ok = false;
                const qint64 whole = text.toLongLong(&ok);
                // Only a scale of 0 with text that parses as a qint64 gives an integer; otherwise
                // a value of up to 15 digits becomes a real, and e.g. a 17-digit value stays text.
                if (ok && col.scale == 0) {
                    cell.setInt(whole);
                } else {
                    // Exact as a double up to 15 digits; longer ones stay text.
                    int digits = 0;
                    for (char c : text) digits += c >= '0' && c <= '9';
                    const double v = text.toDouble(&ok);
                    if (ok && digits <= 15)
                        cell.setReal(v);
                    else
                        cell.kind = Cell::Text, cell.bytes = text;
                }
            }
            return;
        case JetType::ExtDateTime:
            // A value JetDateText cannot read falls through to the raw-bytes copy below.
            if (const std::optional<QString> t =
                    ExtendedDateText(QByteArray(reinterpret_cast<const char*>(p), n))) {
                cell.setText(*t);
                return;
            }
            break;
    }
    // A type this reader does not know: the stored bytes, as they are.
    cell.setBlob(QByteArray(reinterpret_cast<const char*>(p), n));
    // The copied bytes are kept, so this is a remark rather than a loss.
    note->text =
        QStringLiteral("%1 is not a type this importer reads; its stored bytes were copied")
            .arg(JetTypeName(col.type));
}

// The sink receives the same row vector each time and returns false to stop; the result counts the
// rows handed to it.
qint64 AccessReader::readRows(int table, const std::function<bool(std::vector<Cell>&)>& sink,
                              ReadProblems& problems) {
    MdbTableDef* t = d->mdbTables.at(size_t(table)).get();
    const TableDef& td = d->tables.at(table);
    MdbHandle* mdb = d->mdb.get();
    // Pages that fail the check are reported before any row is read.
    for (const QString& bad : d->checkPages(t))
        problems.losses
            << QStringLiteral("table %1: %2; its rows there are missing").arg(td.name, bad);
    std::vector<MdbField> fields(t->num_cols);
    std::vector<Cell> row(t->num_cols);
    // A data page holds at most 1000 rows (libmdb's own limit); more rows
    // than that means the page chain loops.
    const qint64 cap = d->pages * 1001;
    RepeatedNotes lostNotes(problems.losses), remarkNotes(problems.remarks);
    qint64 count = 0;     // rows passed on
    qint64 position = 0;  // rows met, in storage order
    // The rewind lets the same table be read more than once.
    mdb_rewind_table(t);
    while (mdb_fetch_row(t)) {
        beat();
        if (++position > cap) {
            problems.losses << QStringLiteral(
                                   "table %1 yields more rows than the file can hold (its pages "
                                   "run in a circle); reading stopped after %2 rows")
                                   .arg(td.name)
                                   .arg(cap);
            break;
        }
        // After a fetch, cur_row is 1-based, so subtracting 1 gives the row index on the current
        // page.
        int start = 0;
        size_t len = 0;
        // The count returned is the row's own column count, which differs
        // from the table's after columns were added or deleted; every
        // column of the table has its field either way.
        if (mdb_find_row(mdb, int(t->cur_row) - 1, &start, &len) != 0 ||
            mdb_crack_row(t, start & 0x1FFF, len, fields.data()) < 0) {
            lostNotes.add(QStringLiteral("table %1").arg(td.name), position,
                          QStringLiteral("the row cannot be read"));
            continue;
        }
        // Cells are reset so that columns with no field in this row stay null instead of keeping
        // the previous row's values.
        for (Cell& c : row) c.setNull();
        for (unsigned i = 0; i < t->num_cols; ++i) {
            const MdbField& f = fields[size_t(i)];
            // Fields whose column number is out of range are ignored.
            if (f.colnum < 0 || f.colnum >= int(t->num_cols)) continue;
            ValueNote note;
            d->decode(td.columns[f.colnum], f, row[size_t(f.colnum)], &note);
            // Notes are grouped per "table.column", going to the losses or the remarks according
            // to lost.
            if (!note.text.isEmpty())
                (note.lost ? lostNotes : remarkNotes)
                    .add(QStringLiteral("%1.%2").arg(td.name, td.columns[f.colnum].name), position,
                         note.text);
        }
        ++count;
        // The row is counted before the sink can stop the reading.
        if (!sink(row)) break;
    }
    // The summaries are written after the loop, however it ended.
    lostNotes.finish();
    remarkNotes.finish();
    return count;
}

}  // namespace st::import
