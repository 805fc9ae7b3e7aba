/*
 * Copies every table a TableSource describes into a new SQLite file, which is written under a
 * temporary name and renamed over the output only when complete. ImportAccessDatabase checks the
 * options, opens an AccessReader and hands it to ImportTables. ImportTables checks the names,
 * plans indexes with PlanIndexes and a TablePlan per table, and creates all tables. It then
 * streams each table's rows through a sink that unwraps pictures and recomputes plain columns
 * before inserting them. Indexes follow once all rows are in, then the List_Entries tree index,
 * then the commit. Read losses either stop the import or, with salvage, are listed in the returned
 * ImportSummary, and any exception leaves TempOutput to remove the partial file.
 */
#include "tools/import/importer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstdio>

#include "db/database.h"
#include "search/codeformat.h"
#include "text/fold.h"
#include "text/rtfreader.h"
#include "tools/import/accessprobe.h"
#include "tools/import/olepicture.h"
#include "tools/import/sqlitewriter.h"

namespace st::import {
namespace {

using st::db::QuoteIdentifier;

// Access names are matched ignoring case, so "picture" finds a column named "Picture".
bool same(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Returns the first column with that name, or -1, which every caller treats as the column being
// absent.
int columnIndex(const TableDef& t, const QString& name) {
    for (int i = 0; i < t.columns.size(); ++i)
        if (same(t.columns[i].name, name)) return i;
    return -1;
}

// Declared types give each column the affinity that keeps its values as read.
QString declaredType(int type) {
    switch (JetType(type)) {
        case JetType::Bool:
        case JetType::Byte:
        case JetType::Int:
        case JetType::Long:
        case JetType::Complex:
            return QStringLiteral("integer");
        case JetType::Money:
        case JetType::Float:
        case JetType::Double:
            return QStringLiteral("real");
        // SQLite's rules give the declared name "datetime" numeric affinity, since it contains
        // none of the type words for integer, text, blob or real.
        case JetType::DateTime:
        case JetType::ExtDateTime:
            return QStringLiteral("datetime");
        case JetType::Text:
        case JetType::Memo:
        case JetType::Guid:
            return QStringLiteral("text");
        case JetType::Binary:
        case JetType::Ole:
            return QStringLiteral("blob");
        case JetType::Numeric:
            return QString();  // no affinity: long decimals stay exact text
    }
    // Numbers outside the enum fall through to blob, which stores the bytes without conversion.
    return QStringLiteral("blob");
}

// Only these types can make a rowid key; Bool and Complex are declared integer too, but they are
// never made the rowid.
bool isIntegerType(int type) {
    return type == int(JetType::Byte) || type == int(JetType::Int) || type == int(JetType::Long);
}

// How one plain column is formed from its rich twin.
struct PlainRule {
    enum Kind { Entry, Synonym, CommentText, CommentHead };
    Kind kind;
    int target = -1;   // column written
    int source = -1;   // rich column read
    int synKind = -1;  // SYNONYM.SYN_NUMBER
};

// pictureColumn -1 turns unwrapping off; pictureExtColumn -1 means the extension comes from
// pictureFixedExt, which stays empty unless it is set for a table.
struct TablePlan {
    QString outName;
    QStringList columns;  // output columns: the Access ones, then added plain ones
    QString createSql;
    QList<PlainRule> plain;
    int pictureColumn = -1;
    int pictureExtColumn = -1;
    QString pictureFixedExt;  // when the table has no extension column
};

// The program's entry queries read these columns in document order; with
// them all in one index a search never reaches the table for the entries it
// leaves out. Added only where every column is there and the name is free.
void addTreeIndex(SqliteWriter& out, const QList<TablePlan>& plans, ImportSummary& sum) {
    static const QStringList keys = {"Sort_list",  "Sort_Num",    "Revision_ID", "Parent_ID",
                                     "Entry_type", "Picture_key", "List_Title"};
    for (const TablePlan& plan : plans) {
        // Only the first plan named List_Entries, in any case, is considered; the function returns
        // after it.
        if (plan.outName.compare(u"List_Entries", Qt::CaseInsensitive) != 0) continue;
        QStringList cols;
        for (const QString& k : keys) {
            const auto it = std::find_if(
                plan.columns.begin(), plan.columns.end(),
                [&](const QString& c) { return c.compare(k, Qt::CaseInsensitive) == 0; });
            // One missing key column ends the whole function, with no index and no line in the
            // summary.
            if (it == plan.columns.end()) return;
            cols << QuoteIdentifier(*it);
        }
        try {
            out.exec(QStringLiteral("create index List_Entries_Tree on %1 (%2)")
                         .arg(QuoteIdentifier(plan.outName), cols.join(u',')));
            ++sum.indexes;
            sum.added << QStringLiteral(
                "index List_Entries_Tree on List_Entries, for the program's entry queries");
        } catch (const WriteError& e) {
            sum.skipped << QStringLiteral(
                               "index List_Entries_Tree for the program's entry "
                               "queries: %1")
                               .arg(e.text().section(u'\n', 0, 0));
        }
        return;
    }
}

// NULL gives an empty string; a single trailing NUL byte stored with the RTF is dropped before
// parsing.
QString plainOfRich(const Cell& c) {
    if (c.kind == Cell::Null) return QString();
    QByteArray bytes = c.bytes;
    if (!bytes.isEmpty() && bytes.back() == '\0') bytes.chop(1);
    return st::text::RtfPlainText(bytes);
}

// The row must already hold every planned column, including added plain ones, because both indexes
// are used unchecked; the sink resizes it first.
void applyPlainRules(const QList<PlainRule>& rules, std::vector<Cell>& row) {
    for (const PlainRule& r : rules) {
        const Cell& rich = row[size_t(r.source)];
        Cell& out = row[size_t(r.target)];
        const QString p = plainOfRich(rich);
        switch (r.kind) {
            // Example: the rich text "Tea" gives MakePlaneString applied to " Tea ", while empty
            // text gives NULL.
            case PlainRule::Entry:
                // As the builder stores them: one blank at each end, NULL for no text.
                if (p.isEmpty())
                    out.setNull();
                else
                    out.setText(st::text::MakePlaneString(u' ' + p + u' '));
                break;
            case PlainRule::Synonym: {
                // As the synonym panel saves them: customs codes in their code form.
                const Cell& k = row[size_t(r.synKind)];
                // Only an integer SYN_NUMBER of 2 takes the code form, without the padding blanks;
                // any other kind, NULL included, is padded. Neither branch sets NULL, unlike
                // entries.
                if (k.kind == Cell::Integer && k.i == 2)
                    out.setText(st::search::NormalizeUKTCodes(p));
                else
                    out.setText(st::text::MakePlaneString(u' ' + p + u' '));
                break;
            }
            case PlainRule::CommentText:
                out.setText(st::text::MakePlaneString(u' ' + p + u' '));
                break;
            case PlainRule::CommentHead: {
                // Keeps at most the first 140 characters and turns control characters such as line
                // breaks into blanks, without MakePlaneString and without padding.
                QString head = p.left(140);
                for (QChar& ch : head)
                    if (ch.unicode() < 32) ch = u' ';
                out.setText(head);
                break;
            }
        }
    }
}

// The plain columns the searches match, each with the rich column it mirrors.
QList<PlainRule> plainRulesFor(const TableDef& t, QStringList& columns, ImportSummary& sum) {
    struct Want {
        const char* table;
        const char* plain;
        const char* rich;
        PlainRule::Kind kind;
    };
    // Each row pairs a table with a plain column and the rich column it is made from; both
    // Comments rules read rich_text.
    static const Want wants[] = {
        {"List_Entries", "Plain_Title", "Rich_Title", PlainRule::Entry},
        {"List_Entries", "Plain_Text", "Rich_Text", PlainRule::Entry},
        {"List_Entries", "Plain_After", "Rich_After", PlainRule::Entry},
        {"SYNONYM", "Plain_Text", "TEXT", PlainRule::Synonym},
        {"Comments", "plain_text", "rich_text", PlainRule::CommentText},
        {"Comments", "plain_head", "rich_text", PlainRule::CommentHead},
    };
    QList<PlainRule> rules;
    // Rules come out in table order; a missing rich or SYN_NUMBER column skips just that rule,
    // with a line under Skipped.
    for (const Want& w : wants) {
        if (!same(t.name, QString::fromLatin1(w.table))) continue;
        const QString where = QStringLiteral("%1.%2").arg(t.name, QLatin1String(w.plain));
        PlainRule r{w.kind};
        r.source = columnIndex(t, QLatin1String(w.rich));
        if (r.source < 0) {
            sum.skipped << QStringLiteral("%1 not recomputed: the table has no column %2")
                               .arg(where, QLatin1String(w.rich));
            continue;
        }
        if (w.kind == PlainRule::Synonym) {
            r.synKind = columnIndex(t, QStringLiteral("SYN_NUMBER"));
            if (r.synKind < 0) {
                sum.skipped << QStringLiteral(
                                   "%1 not recomputed: the table has no column "
                                   "SYN_NUMBER")
                                   .arg(where);
                continue;
            }
        }
        r.target = -1;
        // Looks in the output columns, which may already include ones added by an earlier rule;
        // checkNames keeps the Access names unique, so at most one column matches.
        for (int i = 0; i < columns.size(); ++i)
            if (same(columns[i], QString::fromLatin1(w.plain))) r.target = i;
        if (r.target < 0) {
            // A missing plain column is added, so the searches find the rows.
            columns << QLatin1String(w.plain);
            r.target = int(columns.size()) - 1;
            sum.warnings << QStringLiteral("%1 did not exist; added and filled").arg(where);
        }
        rules << r;
    }
    return rules;
}

// Builds the output columns, the plain and picture plans, and the create statement for one table;
// indexes is this table's PlanIndexes result, with one entry per Access index.
TablePlan planTable(const TableDef& t, const QString& outName, const QList<IndexPlan>& indexes,
                    const ImportOptions& o, ImportSummary& sum) {
    TablePlan p;
    p.outName = outName;
    for (const ColumnDef& c : t.columns) p.columns << c.name;
    if (o.recomputePlain) p.plain = plainRulesFor(t, p.columns, sum);
    if (o.unwrapPictures) {
        if (same(t.name, u"List_pictures")) {
            p.pictureColumn = columnIndex(t, QStringLiteral("Picture"));
            p.pictureExtColumn = columnIndex(t, QStringLiteral("PictureExt"));
            if (p.pictureColumn >= 0 && p.pictureExtColumn < 0)
                sum.warnings << QStringLiteral(
                                    "%1 has no column PictureExt: pictures are taken "
                                    "out of OLE wrappers whatever their format")
                                    .arg(t.name);
        } else if (same(t.name, u"PictureOrigins")) {
            p.pictureColumn = columnIndex(t, QStringLiteral("PictureOrigin_ico"));
            p.pictureFixedExt = QStringLiteral(".BMP");  // the origin icons are bitmaps
        }
        // A picture column of any type other than OLE or binary turns unwrapping off for the
        // table.
        if (p.pictureColumn >= 0 && t.columns[p.pictureColumn].type != int(JetType::Ole) &&
            t.columns[p.pictureColumn].type != int(JetType::Binary))
            p.pictureColumn = -1;
    }
    // The primary key: one ascending integer column becomes the rowid, as in
    // the program's own schema; anything else a table constraint.
    const IndexDef* pk = nullptr;
    // PlanIndexes marks at most one index per table as PrimaryKey, so pk is that index or null.
    for (int i = 0; i < t.indexes.size(); ++i)
        if (indexes[i].action == IndexPlan::PrimaryKey) pk = &t.indexes[i];
    // SQLite makes a column the rowid only when it is declared integer primary key, and not with
    // desc; hence the rule of one ascending Byte, Int or Long key.
    const bool rowidKey = pk && pk->keys.size() == 1 && !pk->keys[0].descending &&
                          isIntegerType(t.columns[pk->keys[0].column].type);
    QStringList defs;
    for (int i = 0; i < p.columns.size(); ++i) {
        // Columns past the Access ones are added plain columns and are declared text.
        const QString type =
            i < t.columns.size() ? declaredType(t.columns[i].type) : QStringLiteral("text");
        QString def = QuoteIdentifier(p.columns[i]);
        if (!type.isEmpty()) def += u' ' + type;
        // Example: a Long key ID in the index PrimaryKey becomes ID integer constraint PrimaryKey
        // primary key, which replaces the plain definition.
        if (rowidKey && i == pk->keys[0].column)
            def =
                QuoteIdentifier(p.columns[i]) +
                QStringLiteral(" integer constraint %1 primary key").arg(QuoteIdentifier(pk->name));
        defs << def;
    }
    // Any other key becomes a table constraint that keeps each column's direction; for example,
    // keys A and B descending give primary key (A,B desc).
    if (pk && !rowidKey) {
        QStringList keys;
        for (const IndexKey& k : pk->keys)
            keys << QuoteIdentifier(p.columns[k.column]) + (k.descending ? " desc" : "");
        defs << QStringLiteral("constraint %1 primary key (%2)")
                    .arg(QuoteIdentifier(pk->name), keys.join(u','));
    }
    p.createSql = QStringLiteral("create table %1 (\n  %2\n)")
                      .arg(QuoteIdentifier(outName), defs.join(QStringLiteral(",\n  ")));
    return p;
}

// Opens, fsyncs and closes; a path that cannot be opened is skipped silently, so syncing never
// fails the import.
void syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Keeps the temporary file until the import is done; removes it otherwise.
class TempOutput {
  public:
    // The name is told before the file is made, so that a signal handler
    // removing it can come at any moment and leave nothing behind.
    TempOutput(const QFileInfo& target, const std::function<void(const QString&)>& report)
        : report_(report) {
        // Up to 100 attempts at six characters drawn from these 62, such as
        // OUTPUT.importing-aZ09Qx, placed beside the output so the rename stays within one folder.
        static const char letters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QString name = target.absoluteFilePath() + QStringLiteral(".importing-");
            for (int i = 0; i < 6; ++i)
                name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
            if (report_) report_(name);
            // The usual rights of a new file (the umask applies).
            const int fd = ::open(QFile::encodeName(name).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                path_ = name;
                return;
            }
            const int error = errno;
            // A failed open clears the reported name again before the next attempt or the throw.
            if (report_) report_(QString());
            // Any error other than a name clash, such as a read-only folder, ends the loop at once
            // as a usage error.
            if (error != EEXIST)
                throw ImportError(ImportError::Usage,
                                  QStringLiteral("cannot write in %1: %2")
                                      .arg(target.absolutePath(), qt_error_string(error)));
        }
        throw ImportError(
            ImportError::Usage,
            QStringLiteral("cannot find a free name in %1").arg(target.absolutePath()));
    }
    // Only a file that was never committed is removed, for example when an exception leaves
    // ImportTables; the reported name is cleared after the removal.
    ~TempOutput() {
        if (path_.isEmpty()) return;
        QFile::remove(path_);
        if (report_) report_(QString());
    }
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;
    const QString& path() const { return path_; }

    // Moves the file to its name in one step (replacing what is there).
    void commit(const QString& target) {
        // The data is synced before the rename so that it reaches the disk before the new name
        // refers to it, and the folder is synced afterwards so that the rename itself is kept.
        syncPath(path_, O_RDONLY);
        if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()))
            throw ImportError(ImportError::Usage, QStringLiteral("cannot rename %1 to %2: %3")
                                                      .arg(path_, target, qt_error_string(errno)));
        // Clearing path_ hands the file over to its final name, so the destructor no longer
        // removes it.
        path_.clear();
        if (report_) report_(QString());
        syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
    }

  private:
    QString path_;
    std::function<void(const QString&)> report_;
};

}  // namespace

// Decides, for each index of each table in order, whether it is skipped, becomes the primary key
// or is created, and under which SQLite name; the result has the same shape as the tables' index
// lists.
QList<QList<IndexPlan>> PlanIndexes(const QList<TableDef>& tables) {
    QList<QList<IndexPlan>> plans;
    QSet<QString> tableNames;
    QHash<QString, int> uses;
    for (const TableDef& t : tables) tableNames.insert(t.name.toLower());
    for (const TableDef& t : tables) {
        QList<IndexPlan> list;
        bool havePk = false;
        for (const IndexDef& idx : t.indexes) {
            IndexPlan p;
            if (idx.relationship) {
                p.reason = QStringLiteral(
                    "foreign-key reference of a relationship, not an index "
                    "of its own");
            } else if (idx.keys.isEmpty()) {
                p.reason = QStringLiteral("its key columns cannot be read (libmdb gives none)");
            } else if (idx.primary && !havePk) {
                p.action = IndexPlan::PrimaryKey;
                havePk = true;
            } else {
                p.action = IndexPlan::Create;
                // Names are counted over all tables, ignoring case, because SQLite index names
                // share one schema with each other and with table names.
                ++uses[idx.name.toLower()];
            }
            list << p;
        }
        plans << list;
    }
    // taken starts with all the table names, so no index gets a table's name.
    QSet<QString> taken = tableNames;
    for (int ti = 0; ti < tables.size(); ++ti) {
        for (int ii = 0; ii < tables[ti].indexes.size(); ++ii) {
            IndexPlan& p = plans[ti][ii];
            if (p.action != IndexPlan::Create) continue;
            const QString name = tables[ti].indexes[ii].name;
            const bool reserved = name.startsWith(u"sqlite_", Qt::CaseInsensitive);
            // A name is kept only if just one index in the whole file uses it, it is not reserved
            // and no table has it; otherwise the table name is prefixed. Example: Orders and
            // Items, each with an index ID, give Orders_ID and Items_ID.
            QString candidate =
                uses.value(name.toLower()) == 1 && !reserved && !tableNames.contains(name.toLower())
                    ? name
                    : tables[ti].name + u'_' + name;
            const QString base = candidate;
            // A clash left after prefixing gets _2, _3 and so on; for example, Orders_ID becomes
            // Orders_ID_2 when a table is named Orders_ID.
            for (int k = 2; taken.contains(candidate.toLower()); ++k)
                candidate = base + u'_' + QString::number(k);
            taken.insert(candidate.toLower());
            p.sqliteName = candidate;
        }
    }
    return plans;
}

namespace {

// The checks run in this order; the test for the output being the input compares canonical paths,
// which needs both files to exist.
void checkTarget(const ImportOptions& o) {
    const QFileInfo source(o.source), target(o.target);
    if (o.target.isEmpty())
        throw ImportError(ImportError::Usage, QStringLiteral("no output file given"));
    if (target.exists() && source.exists() &&
        target.canonicalFilePath() == source.canonicalFilePath())
        throw ImportError(ImportError::Usage,
                          QStringLiteral("the output %1 is the input file").arg(o.target));
    // --force only allows the replacement; the existing file itself is untouched until the final
    // rename.
    if (target.exists() && !o.force)
        throw ImportError(ImportError::Usage,
                          QStringLiteral("%1 exists; give --force to replace it").arg(o.target));
    if (target.exists() && !target.isFile())
        throw ImportError(ImportError::Usage,
                          QStringLiteral("%1 exists and is not a file").arg(o.target));
    if (!target.absoluteDir().exists())
        throw ImportError(
            ImportError::Usage,
            QStringLiteral("the folder %1 does not exist").arg(target.absolutePath()));
}

// Names libmdb read from a damaged catalog come out empty or twice.
void checkNames(const QList<TableDef>& tables) {
    // Names are compared in lower case, and whitespace-only names count as empty, so "Items" and
    // "ITEMS" are repeats.
    QSet<QString> seenTables;
    for (const TableDef& t : tables) {
        if (t.name.trimmed().isEmpty() || seenTables.contains(t.name.toLower()))
            throw ImportError(ImportError::Input,
                              QStringLiteral("table names are empty or repeated (\"%1\"): the file "
                                             "is damaged")
                                  .arg(t.name));
        seenTables.insert(t.name.toLower());
        QSet<QString> seen;
        for (const ColumnDef& c : t.columns) {
            if (c.name.trimmed().isEmpty() || seen.contains(c.name.toLower()))
                throw ImportError(ImportError::Input,
                                  QStringLiteral("table %1 has a column name that is empty or "
                                                 "repeated (\"%2\"): the file is damaged")
                                      .arg(t.name, c.name));
            seen.insert(c.name.toLower());
        }
    }
}

// Data the input lost stops the import unless salvaging, which lists it.
void account(const QString& where, const QStringList& losses, const ImportOptions& o,
             ImportSummary& sum) {
    // Empty losses change nothing. Without salvage, the losses travel with the error for main to
    // list, and TempOutput removes any partial file.
    if (losses.isEmpty()) return;
    if (!o.salvage)
        throw ImportError(ImportError::Input,
                          QStringLiteral("%1 cannot be read whole: the file is damaged. No output "
                                         "was written")
                              .arg(where),
                          losses);
    sum.lost << losses;
}

}  // namespace

// Checks run before anything is opened: an empty source and an unknown code page are usage errors,
// and a missing source is an input error; read errors while opening the file are input errors too.
ImportSummary ImportAccessDatabase(const ImportOptions& o) {
    if (o.source.isEmpty())
        throw ImportError(ImportError::Usage, QStringLiteral("no input file given"));
    if (!QFileInfo::exists(o.source))
        throw ImportError(ImportError::Input, QStringLiteral("%1: no such file").arg(o.source));
    if (!o.codepage.isEmpty() && !IsKnownCodepage(o.codepage))
        throw ImportError(
            ImportError::Usage,
            QStringLiteral("unknown code page \"%1\" (try windows-1251, windows-1252, "
                           "CP866, ISO-8859-5)")
                .arg(o.codepage));
    // Checked here so that a bad output stops the import before the Access file is read;
    // ImportTables checks again because it can be called with any TableSource.
    checkTarget(o);
    std::unique_ptr<AccessReader> reader;
    try {
        reader = std::make_unique<AccessReader>(o.source, o.codepage);
    } catch (const ReadError& e) {
        throw ImportError(ImportError::Input, e.text());
    }
    // The reader lives in this frame until ImportTables returns.
    return ImportTables(*reader, o);
}

ImportSummary ImportTables(TableSource& source, const ImportOptions& o) {
    checkTarget(o);
    ImportSummary sum;
    TableSource* reader = &source;
    checkNames(reader->tables());
    sum.format = reader->format();
    sum.codepage = reader->codepage();
    sum.codepageOrigin = reader->codepageOrigin();
    sum.skipped << reader->skippedObjects();
    // Catalog losses are settled before the temporary file exists, so a refused import leaves no
    // file at all.
    account(QStringLiteral("the catalog of objects"), reader->lostObjects(), o, sum);
    const QList<TableDef>& tables = reader->tables();
    const QList<QList<IndexPlan>> indexPlans = PlanIndexes(tables);

    // A callback returning false becomes a Cancelled error; like any ImportError, it passes the
    // write-error handlers below, and the partial file is removed.
    auto progress = [&](const ImportProgress& p) {
        if (o.progress && !o.progress(p))
            throw ImportError(ImportError::Cancelled,
                              QStringLiteral("interrupted; no output was written"));
    };

    // Made before the writer and outside the try, so it outlives the writer and removes the file
    // on every exit except a commit.
    TempOutput temp(QFileInfo(o.target), o.tempFile);
    try {
        SqliteWriter out(temp.path());
        QList<TablePlan> plans;
        for (int ti = 0; ti < tables.size(); ++ti) {
            QString name = tables[ti].name;
            // Example: a table sqlite_stat is created as access_sqlite_stat; index names are still
            // planned from the Access name.
            if (name.startsWith(u"sqlite_", Qt::CaseInsensitive)) {
                // SQLite keeps such names for itself.
                const QString was = name;
                name = QStringLiteral("access_") + name;
                sum.renamed << QStringLiteral("table %1 -> %2").arg(was, name);
            }
            plans << planTable(tables[ti], name, indexPlans[ti], o, sum);
            out.exec(plans.back().createSql);
        }
        for (int ti = 0; ti < tables.size(); ++ti) {
            const TableDef& t = tables[ti];
            const TablePlan& plan = plans[ti];
            ImportedTable done{plan.outName};
            // Tables are numbered from 1 for display, as in [3/12].
            ImportProgress pr{ImportProgress::TableStarted, plan.outName, ti + 1,
                              int(tables.size())};
            progress(pr);
            out.beginTable(plan.outName, plan.columns);
            ReadProblems problems;
            QStringList& remarks = problems.remarks;
            int keptPictures = 0;
            // Called for each row read; it edits the row in place, then inserts it.
            auto sink = [&](std::vector<Cell>& row) {
                // Widens the row to the output columns so that added plain columns have a cell to
                // fill.
                row.resize(size_t(plan.columns.size()));
                if (plan.pictureColumn >= 0) {
                    Cell& pic = row[size_t(plan.pictureColumn)];
                    if (pic.kind == Cell::Blob) {
                        QString ext = plan.pictureFixedExt;
                        if (plan.pictureExtColumn >= 0) {
                            const Cell& e = row[size_t(plan.pictureExtColumn)];
                            // An extension cell that is NULL or not text gives an empty extension.
                            ext = e.kind == Cell::Text ? QString::fromUtf8(e.bytes) : QString();
                        }
                        UnwrappedPicture u = UnwrapPicture(pic.bytes, ext);
                        if (u.kind == UnwrappedPicture::Unwrapped) {
                            pic.bytes = std::move(u.data);
                            ++sum.picturesUnwrapped;
                        } else if (u.kind == UnwrappedPicture::Kept && ++keptPictures <= 5) {
                            remarks << QStringLiteral("%1.%2, row %3: kept as stored: %4")
                                           .arg(t.name, t.columns[plan.pictureColumn].name)
                                           .arg(done.rows + 1)
                                           .arg(u.detail);
                        }
                    }
                }
                if (!plan.plain.isEmpty()) {
                    applyPlainRules(plan.plain, row);
                    // Counts one value per rule per row: 3 rules over 1000 rows count 3000.
                    sum.plainRecomputed += plan.plain.size();
                }
                // Blobs are counted after unwrapping and recomputing, as they are inserted.
                for (const Cell& c : row) done.blobs += c.kind == Cell::Blob;
                out.insert(row);
                // A progress report every 5000 rows, for example at 5000 and 10000 for a table of
                // 12000 rows.
                if (++done.rows % 5000 == 0) {
                    pr.stage = ImportProgress::Rows;
                    pr.rows = done.rows;
                    pr.blobs = done.blobs;
                    progress(pr);
                }
                return true;
            };
            reader->readRows(ti, sink, problems);
            out.endTable();
            if (keptPictures > 5)
                remarks << QStringLiteral("%1: %2 more pictures kept as stored")
                               .arg(t.name)
                               .arg(keptPictures - 5);
            // Example: a definition that counts 100 rows, of which 98 are read, is a loss; 103
            // rows read is only a remark.
            if (done.rows < t.declaredRows)
                problems.losses << QStringLiteral(
                                       "table %1: its definition counts %2 rows, %3 could be read")
                                       .arg(t.name)
                                       .arg(t.declaredRows)
                                       .arg(done.rows);
            else if (done.rows > t.declaredRows)
                remarks << QStringLiteral(
                               "%1: %3 rows read, where its definition counts %2 "
                               "(a count Access had not brought up to date)")
                               .arg(t.name)
                               .arg(t.declaredRows)
                               .arg(done.rows);
            // A table's losses are settled after its rows are in the temporary file; without
            // salvage, the exception abandons that file.
            account(QStringLiteral("table %1").arg(t.name), problems.losses, o, sum);
            sum.warnings << remarks;
            sum.rows += done.rows;
            sum.blobs += done.blobs;
            sum.tables << done;
            pr.stage = ImportProgress::TableDone;
            pr.rows = done.rows;
            pr.blobs = done.blobs;
            progress(pr);
        }
        // Indexes last: building them over loaded rows is much faster.
        ImportProgress ip{ImportProgress::Indexes, QString(), int(tables.size()),
                          int(tables.size())};
        progress(ip);
        // Walks the same tables and indexes as PlanIndexes, so p lines up with idx.
        for (int ti = 0; ti < tables.size(); ++ti) {
            const TableDef& t = tables[ti];
            const TablePlan& plan = plans[ti];
            for (int ii = 0; ii < t.indexes.size(); ++ii) {
                const IndexDef& idx = t.indexes[ii];
                const IndexPlan& p = indexPlans[ti][ii];
                const QString where = QStringLiteral("index %1 of table %2").arg(idx.name, t.name);
                if (p.action == IndexPlan::Skip) {
                    sum.skipped << QStringLiteral("%1: %2").arg(where, p.reason);
                    continue;
                }
                // A primary key is already part of the create table statement, so it is only
                // counted.
                if (p.action == IndexPlan::PrimaryKey) {
                    ++sum.primaryKeys;
                    continue;
                }
                if (p.sqliteName != idx.name)
                    sum.renamed << QStringLiteral("%1 -> %2").arg(where, p.sqliteName);
                QStringList keys;
                for (const IndexKey& k : idx.keys)
                    keys << QuoteIdentifier(plan.columns[k.column]) + (k.descending ? " desc" : "");
                const QString sql =
                    QStringLiteral("create %1index %2 on %3 (%4)")
                        .arg(idx.unique ? "unique " : "", QuoteIdentifier(p.sqliteName),
                             QuoteIdentifier(plan.outName), keys.join(u','));
                try {
                    out.exec(sql);
                } catch (const WriteError& e) {
                    // Only a unique index gets the retry; any other failure propagates and becomes
                    // a writing error below.
                    if (!idx.unique) throw;
                    // Access compares text without regard to case and SQLite does
                    // not, so rows unique for one may not be for the other.
                    out.exec(QString(sql).replace(QStringLiteral("create unique index"),
                                                  QStringLiteral("create index")));
                    sum.warnings << QStringLiteral(
                                        "%1: the rows are not unique by its key here "
                                        "(%2); made without uniqueness")
                                        .arg(where, e.text().section(u'\n', 0, 0));
                }
                ++sum.indexes;
            }
        }
        addTreeIndex(out, plans, sum);
        // The writer is closed before the commit syncs and renames the file.
        out.close();
        temp.commit(o.target);
    } catch (const WriteError& e) {
        // Write and database errors become usage errors, the kind the help text groups with an
        // output that cannot be written.
        throw ImportError(ImportError::Usage,
                          QStringLiteral("writing %1: %2").arg(o.target, e.text()));
    } catch (const st::db::DbError& e) {
        throw ImportError(ImportError::Usage,
                          QStringLiteral("writing %1: %2").arg(o.target, e.text()));
    }
    return sum;
}

}  // namespace st::import
