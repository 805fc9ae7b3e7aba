#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace st::import {

// The input cannot be read: a missing, foreign, truncated or damaged file.
class ReadError : public std::runtime_error {
  public:
    explicit ReadError(const QString& m) : std::runtime_error(m.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Column types as Jet stores them (the libmdb type codes).
enum class JetType {
    Bool = 0x01,
    Byte = 0x02,
    Int = 0x03,
    Long = 0x04,
    Money = 0x05,
    Float = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10,
    Complex = 0x12,
    ExtDateTime = 0x14,
};
QString JetTypeName(int type);

struct ColumnDef {
    QString name;
    int type = 0;  // a JetType, or a code this reader does not know
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool autoNumber = false;
    bool calculated = false;  // an ACE calculated column (its Expression property)
};

struct IndexKey {
    int column = 0;  // position in TableDef::columns
    bool descending = false;
};

struct IndexDef {
    QString name;
    bool primary = false;
    bool unique = false;
    bool relationship = false;  // a foreign-key reference, no index of its own
    QList<IndexKey> keys;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;
    qint64 declaredRows = 0;  // the row count the table definition states
};

// One value read from a row.
struct Cell {
    enum Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind kind = Null;
    qint64 i = 0;
    double d = 0;
    QByteArray bytes;  // UTF-8 for Text
    void setNull() { kind = Null, bytes.clear(); }
    void setInt(qint64 v) { kind = Integer, i = v; }
    void setReal(double v) { kind = Real, d = v; }
    void setText(const QString& s) { kind = Text, bytes = s.toUtf8(); }
    void setBlob(QByteArray b) { kind = Blob, bytes = std::move(b); }
};

// What reading a table met besides its values.
struct ReadProblems {
    QStringList remarks;  // values kept with a note (a date out of range, ...)
    QStringList losses;   // what could not be read: rows, values or parts of them
};

// Where the importer takes tables from: an Access file, or in tests a
// fixture made in memory.
class TableSource {
  public:
    virtual ~TableSource() = default;
    virtual QString format() const = 0;
    virtual bool isJet3() const = 0;
    // The code page Jet 3 text is read in, and where that choice came from
    // ("as given", "the file's own", ...); empty for Unicode files.
    virtual QString codepage() const { return {}; }
    virtual QString codepageOrigin() const { return {}; }
    virtual const QList<TableDef>& tables() const = 0;
    // Objects that are not copied, each with the reason.
    virtual const QStringList& skippedObjects() const = 0;
    // What the catalog lost: tables whose definition cannot be read, objects
    // on damaged catalog pages. Those tables are not in tables().
    virtual const QStringList& lostObjects() const = 0;
    // Reads every row of a table in storage order. The sink gets one cell per
    // column and returns false to stop. Rows, pages and values that cannot be
    // read are added to problems.losses (reading goes on with the rest); notes
    // on values that were kept (a type this reader does not know) to
    // problems.remarks.
    virtual qint64 readRows(int table, const std::function<bool(std::vector<Cell>&)>& sink,
                            ReadProblems& problems) = 0;
};

// An Access file opened through libmdb. Values are decoded from the bytes
// stored in the rows, never from libmdb's bound strings, so nothing is cut at
// a bind size and dates keep their full range.
class AccessReader : public TableSource {
  public:
    // codepage: the code page of Jet 3 text ("windows-1251", "cp1252", any
    // name iconv knows); empty for the one the file's header names (or
    // windows-1251 when it names none). Jet 4 and ACE text is Unicode.
    AccessReader(const QString& path, const QString& codepage = QString());
    ~AccessReader();
    AccessReader(const AccessReader&) = delete;
    AccessReader& operator=(const AccessReader&) = delete;

    QString format() const override;
    bool isJet3() const override;
    QString codepage() const override;
    QString codepageOrigin() const override;
    const QList<TableDef>& tables() const override;
    const QStringList& skippedObjects() const override;
    const QStringList& lostObjects() const override;
    qint64 readRows(int table, const std::function<bool(std::vector<Cell>&)>& sink,
                    ReadProblems& problems) override;

    // Tells a watchdog that reading goes on; bumped for every row and page.
    static quint64 heartbeat();
    // True while the catalog and the table definitions are read (in the
    // constructor): milliseconds on a sound file, one long libmdb call when
    // damaged properties catch it in a loop.
    static bool readingDefinitions();

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace st::import

namespace st::import {
// Bumps the heartbeat a watchdog reads (AccessReader::heartbeat()); for
// long work elsewhere, such as building the indexes.
void NoteProgress();
// True when text in that code page can be read ("windows-1251", "CP866", ...).
bool IsKnownCodepage(const QString& codepage);
// The name of a Windows code page number: "windows-1252", "CP866".
QString CodepageName(int number);
}  // namespace st::import
