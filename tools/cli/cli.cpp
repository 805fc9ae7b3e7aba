/*
 * Command-line front end that answers the desktop program's searches, entry views, prints and
 * picture lookups from its database and settings. Run parses the arguments against the Commands
 * and GlobalOptions tables, which also produce the help, then builds an Env and hands it to one
 * Cmd function. Env fixes the settings path at once, but opens the database read-only and reads
 * the list heads only when first asked, then caches both. Each command writes text for people or
 * one JSON envelope to out and diagnostics to err, and returns kFound, kNothing or kError. A
 * UsageError or DbError thrown anywhere becomes a one-line message and kError.
 */
#include "tools/cli/cli.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryFile>
#include <functional>
#include <map>

#include "app/core/inifile.h"
#include "app/core/localtexts.h"
#include "app/core/resourceset.h"
#include "app/core/safefile.h"
#include "app/core/settings.h"
#include "app/core/wordtable.h"
#include "app/ui/datamodule.h"
#include "db/connstring.h"
#include "db/database.h"
#include "db/query.h"
#include "db/schema.h"
#include "detail/detail.h"
#include "detail/detailtext.h"
#include "detail/terms.h"
#include "pictures/picturelist.h"
#include "search/advanced.h"
#include "search/codeformat.h"
#include "search/quicksearch.h"
#include "search/searchrun.h"
#include "text/arshower.h"
#include "text/richcharset.h"
#include "text/richview.h"
#include "text/rtfreader.h"
#include "tree/treeload.h"
#include "tree/treev.h"

namespace st::cli {

namespace {

using st::db::Database;
using st::db::DbError;
using st::db::Query;
using st::detail::PrintDoc;
using st::tree::LoadedNode;
using st::tree::TLRevsInfo;

// A failure the user can mend: a message and exit status 2.
struct UsageError {
    // The message Run prints after the program's name before returning kError.
    QString text;
};

// ---- options --------------------------------------------------------------

struct OptionSpec {
    QString name;   // without the leading "--"
    QString value;  // the value's name in the help, empty for a switch
    QString help;
};

struct CommandSpec {
    QString name;
    QString args;  // positional arguments, for the help
    QString summary;
    QList<OptionSpec> options;
    QString details;
};

// Built once. Parse looks these up before the command's own options, so they are accepted before
// or after the command.
const QList<OptionSpec>& GlobalOptions() {
    static const QList<OptionSpec> o = {
        {"ini", "FILE", "settings file to read instead of SearchTool.ini of the current folder"},
        {"db", "FILE", "database to open instead of the DB_Name of the settings"},
        {"json", "", "one JSON document on standard output instead of text for people"},
        {"help", "", "explain the program or the command, and do nothing else"},
    };
    return o;
}

// The one table behind parsing, help and dispatch. An option is accepted for a command only if it
// is listed here, and Run reaches a command only when its name is here. The list is built once on
// first call, and its order is the order of the main help.
const QList<CommandSpec>& Commands() {
    static const QList<CommandSpec> c = {
        {"lists",
         "",
         "the list heads in document order, with their visibility",
         {},
         "Each head is a list or a group of lists. A head is visible unless the\n"
         "settings exclude it ([Names] Excluded, List_1, List_2, ...)."},
        {"search",
         "TEXT",
         "the quick search of the desktop program",
         {{"lists", "IDS",
           "comma-separated list ids to search, a group for its lists (default: all but the "
           "excluded)"},
          {"full", "", "whole-list mode: every entry of the lists, the hits marked"}},
         "TEXT is matched as the search box matches it: \"%\" stands for any run of\n"
         "characters and is added at both ends, case and accents are ignored.\n"
         "An empty TEXT gives every entry. The result is the tree of the hits with\n"
         "their ancestors as context."},
        {"advanced",
         "PATTERN [PATTERN [PATTERN]]",
         "the advanced search: up to three patterns over chosen zones",
         {{"any", "", "any of the patterns suffices (default: every pattern must be found)"},
          {"zones", "LIST",
           "comma-separated zones among title, text, reasons, codes (default: all); "
           "comments are always searched"},
          {"lists", "IDS",
           "comma-separated list ids to search, a group for its lists (default: all but the "
           "excluded)"},
          {"full", "", "whole-list mode: every entry of the lists, the hits marked"}},
         "Each PATTERN is matched as the advanced search dialog matches it: \"%\" is\n"
         "any run of characters and \"_\" one character, \"%\" is added at both ends,\n"
         "case is ignored. An empty PATTERN counts as not given; with no pattern\n"
         "(or only patterns over 30000 characters) every entry is given. The JSON\n"
         "answer carries the search's caption."},
        {"code",
         "CODE",
         "the customs-code search (UKT ZED, or TN ZED with --tn)",
         {{"exact", "", "the code itself only, not the codes it heads"},
          {"tn", "", "search TN ZED codes instead of UKT ZED codes"},
          {"lists", "IDS", "comma-separated list ids to search"}},
         "CODE is formatted as the code box formats it (\"8401100000\" becomes\n"
         "\"8401 10 00 00\")."},
        {"show",
         "ID",
         "the composed text of an entry in its context",
         {{"rules", "SECTION",
           "composition rules: a ParamSet section of the settings "
           "(default ParamSet01)"},
          {"highlight", "TEXT", "mark the hits of a quick-search text"},
          {"format", "text|rtf", "plain text (default) or the RTF the viewer holds"}},
         "In the text form the lines of the context (ancestors, siblings, dots) begin\n"
         "with \"| \"; the entry's own lines have no prefix. Hits are put between\n"
         "\xc2\xab and \xc2\xbb."},
        {"entry", "ID", "one entry's fields, annotations by kind and terms", {}, ""},
        {"print",
         "ID",
         "a page of the detail window as it prints, into a PDF file",
         {{"pdf", "FILE", "the PDF file to write"},
          {"page", "NAME", "text (default), law, terms, notes or picture"},
          {"rules", "SECTION", "composition rules of the text page (default ParamSet01)"},
          {"highlight", "TEXT", "mark the hits of a quick-search text"}},
         "The pages are those the detail window's print button gives: the print\n"
         "header (date, program, user), then the page's document; the picture\n"
         "page prints the entry's first picture with its caption and the reasons\n"
         "for control. The page size is the printer default of the locale.\n"
         "Exit status 1 when the page has nothing to print (no terms)."},
        {"save",
         "ID",
         "a page of the detail window as it saves, into an RTF file",
         {{"rtf", "FILE", "the RTF file to write"},
          {"page", "NAME", "text (default), law, terms or notes"},
          {"rules", "SECTION", "composition rules of the text page (default ParamSet01)"},
          {"highlight", "TEXT", "mark the hits of a quick-search text"}},
         "The RTF the detail window's save button writes (no print header). Files\n"
         "are written whole or not at all."},
        {"screen",
         "FILE",
         "batch screening of codes and words, one item a line",
         {{"exact", "", "code lines find the code itself only"},
          {"csv", "", "CSV rows on standard output, the summary on standard error"},
          {"lists", "IDS", "comma-separated list ids to search"}},
         "FILE is a text file, or \"-\" for standard input. A line of digits, blanks\n"
         "and dots (two digits at least) is a UKT ZED code; any other line is a\n"
         "quick-search text. Empty lines are skipped. Every other line gets one\n"
         "row, found or not, so the record is complete."},
        {"rtf2txt",
         "FILE",
         "the plain text the RTF reader gets from a value (text that is not RTF as it is)",
         {},
         ""},
        {"pictures",
         "ID",
         "the pictures an entry shows, or the placeholder shown instead",
         {{"origin", "ID", "only the pictures of this origin, as its tab shows them (0: all)"}},
         "An entry without pictures of its own shows those of its nearest ancestor\n"
         "that has some. Without any, a placeholder is named: NoPictures, or SeeSubb\n"
         "when entries below have pictures; NoOrig when --origin leaves none.\n"
         "Exit status 1 when a placeholder is shown."},
        {"picture",
         "PICTURE_ID",
         "one stored picture, drawn by the program's own decoders",
         {{"out", "FILE.png", "write the picture as the program draws it, as PNG"},
          {"raw", "FILE", "write the stored bytes, in the picture's own format"}},
         "Exactly one of --out and --raw. Files are written whole or not at all."},
    };
    return c;
}

// Linear search by exact name; null when no command has that name, including the empty name.
const CommandSpec* FindCommand(const QString& name) {
    for (const CommandSpec& c : Commands())
        if (c.name == name) return &c;
    return nullptr;
}

const OptionSpec* FindOption(const QList<OptionSpec>& list, const QString& name) {
    for (const OptionSpec& o : list)
        if (o.name == name) return &o;
    return nullptr;
}

// Whether an option takes a value, decided by the first command that defines it, else by the
// global options. Parse uses it only to word the error for a command option written before the
// command.
bool TakesValue(const QString& name) {
    for (const CommandSpec& c : Commands())
        if (const OptionSpec* o = FindOption(c.options, name)) return !o->value.isEmpty();
    const OptionSpec* g = FindOption(GlobalOptions(), name);
    return g && !g->value.isEmpty();
}

// Options are keyed by name without dashes, and a repeated option keeps its last value. A switch
// is stored with an empty value, so has, not value, tells whether it was given.
struct ParsedArgs {
    QString command;
    std::map<QString, QString> options;  // name -> value ("" for a switch)
    QStringList positional;
    bool has(const QString& n) const { return options.count(n) != 0; }
    QString value(const QString& n) const {
        auto it = options.find(n);
        return it == options.end() ? QString() : it->second;
    }
};

// The first word that does not start with "-" is the command, and later ones are positional; "-"
// alone counts as a word, as for standard input. Options are checked against the global table,
// then against the command read so far, so a command's options must follow it. A value comes after
// "=" or as the next argument.
ParsedArgs Parse(const QStringList& args) {
    ParsedArgs p;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (onlyPositional || a == u"-" || !a.startsWith(u'-')) {
            if (p.command.isEmpty() && !onlyPositional)
                p.command = a;
            else
                p.positional << a;
            continue;
        }
        // When no command has come yet, the word after "--" becomes the command; everything after
        // it is positional.
        if (a == u"--") {  // what follows is no option, even with a leading "-"
            if (p.command.isEmpty() && i + 1 < args.size()) p.command = args[++i];
            onlyPositional = true;
            continue;
        }
        // "-h" means help; other names lose one or two dashes, so "-json" is read as "json".
        // "--lists=3,4" gives name "lists" and value "3,4".
        QString name = a == u"-h" ? QStringLiteral("help") : a.mid(a.startsWith(u"--") ? 2 : 1);
        QString value;
        const qsizetype eq = name.indexOf(u'=');
        const bool inlineValue = eq >= 0;
        if (inlineValue) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        const CommandSpec* cmd = FindCommand(p.command);
        const OptionSpec* spec = FindOption(GlobalOptions(), name);
        if (!spec && cmd) spec = FindOption(cmd->options, name);
        if (!spec) {
            // A value-taking command option written before the command is reported as misplaced; a
            // misplaced switch gets the plain unknown-option message.
            if (!cmd && p.command.isEmpty() && TakesValue(name))
                throw UsageError{QStringLiteral("option --%1 comes after the command").arg(name)};
            throw UsageError{
                cmd ? QStringLiteral("unknown option --%1 for '%2'").arg(name, cmd->name)
                    : QStringLiteral("unknown option --%1").arg(name)};
        }
        // The next argument is taken as the value whatever it looks like, so "--rules -x" reads
        // "-x" as the section.
        if (!spec->value.isEmpty() && !inlineValue) {
            if (i + 1 >= args.size())
                throw UsageError{
                    QStringLiteral("option --%1 needs a value (%2)").arg(name, spec->value)};
            value = args[++i];
        } else if (spec->value.isEmpty() && inlineValue) {
            throw UsageError{QStringLiteral("option --%1 takes no value").arg(name)};
        }
        p.options[name] = value;
    }
    return p;
}

// Pads the left column to 24 characters; a longer column is not cut, it only pushes the help text
// to the right.
QString OptionLine(const OptionSpec& o) {
    QString left = QStringLiteral("  --") + o.name;
    if (!o.value.isEmpty()) left += u' ' + o.value;
    return left.leftJustified(24) + u' ' + o.help + u'\n';
}

QString MainHelp() {
    QString h = QStringLiteral(
        "usage: searchtool-cli [--ini FILE] [--db FILE] [--json] COMMAND [OPTIONS] [ARGS]\n\n"
        "Searches the control lists of the desktop program's database, with the same\n"
        "settings, queries and composition. Never writes the database or the settings.\n\n"
        "Commands:\n");
    for (const CommandSpec& c : Commands())
        h += (QStringLiteral("  ") + c.name + u' ' + c.args).leftJustified(24) + u' ' + c.summary +
             u'\n';
    h += QStringLiteral("\nOptions of every command:\n");
    for (const OptionSpec& o : GlobalOptions()) h += OptionLine(o);
    h += QStringLiteral(
        "\nA TEXT that begins with \"-\" follows \"--\": searchtool-cli search -- -ray\n"
        "\nExit status: 0 something was found, 1 nothing was found, 2 an error.\n"
        "Run 'searchtool-cli COMMAND --help' for a command's options.\n");
    return h;
}

QString CommandHelp(const CommandSpec& c) {
    QString h = QStringLiteral("usage: searchtool-cli [--ini FILE] [--db FILE] [--json] ") + c.name;
    if (!c.options.isEmpty()) h += QStringLiteral(" [OPTIONS]");
    if (!c.args.isEmpty()) h += u' ' + c.args;
    h += QStringLiteral("\n\n") + c.summary + u'\n';
    if (!c.details.isEmpty()) h += u'\n' + c.details + u'\n';
    if (!c.options.isEmpty()) {
        h += QStringLiteral("\nOptions:\n");
        for (const OptionSpec& o : c.options) h += OptionLine(o);
    }
    h += QStringLiteral("\nOptions of every command:\n");
    for (const OptionSpec& o : GlobalOptions()) h += OptionLine(o);
    return h;
}

// ---- the environment: settings, database, visible lists -------------------

class Env {
  public:
    // An explicit --ini must name an existing file; the default path is not checked here. The path
    // is made absolute because the database name is resolved from its folder.
    explicit Env(const ParsedArgs& a) : args_(a) {
        if (a.has(QStringLiteral("ini"))) {
            iniPath_ = a.value(QStringLiteral("ini"));
            if (!QFileInfo(iniPath_).isFile())
                throw UsageError{QStringLiteral("settings file not found: %1").arg(iniPath_)};
        } else {
            iniPath_ = st::app::IniFile::currentPath();
        }
        iniPath_ = QFileInfo(iniPath_).absoluteFilePath();
    }

    // Each call opens the settings anew from iniPath_.
    st::app::IniFile ini() const { return st::app::IniFile(iniPath_); }
    QString iniPath() const { return iniPath_; }

    // Opened once and cached, with --db taking precedence over DB_Name. Access files are refused
    // with a hint to convert them. After opening, the Charset setting (default -1) goes to
    // SetCharsetOverride before any text is read.
    Database* db() {
        if (db_) return db_.get();
        QString path = args_.value(QStringLiteral("db"));
        if (path.isEmpty()) {
            const QString name = ini().readString(st::app::ini::Names, st::app::ini::DB_Name);
            if (name.isEmpty())
                throw UsageError{
                    QStringLiteral("no database: DB_Name is not set in %1; name one with --db FILE")
                        .arg(iniPath_)};
            // A bare name is a file beside the settings, as the desktop program
            // (which runs in the settings' folder) reads it.
            path = st::db::ResolveDbPath(name, QFileInfo(iniPath_).absolutePath());
        }
        if (!QFileInfo(path).isFile())
            throw UsageError{QStringLiteral("database file not found: %1").arg(path)};
        if (st::db::LooksLikeAccessFile(path))
            throw UsageError{QStringLiteral("%1 is an Access database; convert it with "
                                            "searchtool-import %1 OUT.db and open the result")
                                 .arg(path)};
        try {
            db_ = Database::openReadOnly(path);
        } catch (const DbError& e) {
            throw UsageError{QStringLiteral("cannot read the database: %1").arg(e.text())};
        }
        st::text::SetCharsetOverride(
            ini().readInteger(st::app::ini::Names, st::app::ini::Charset, -1));
        return db_.get();
    }

    // The list heads with the visibility the settings and --lists give.
    QList<TLRevsInfo>& heads() {
        // Read once per run; later calls return the same list, including any visibility set here.
        if (headsRead_) return heads_;
        headsRead_ = true;
        Query q(db(), st::tree::kHeadsSQL);
        heads_ = st::tree::ReadListHeads(q, {});
        // Exclusions from the settings apply first. When --lists is given, it then sets every
        // head's visibility afresh, so it can show a list the settings exclude.
        st::search::ApplyExcludedLists(heads_, st::app::ReadExcludedLists(ini()));
        if (args_.has(QStringLiteral("lists"))) {
            QList<int> wanted;
            const QStringList parts =
                args_.value(QStringLiteral("lists")).split(u',', Qt::SkipEmptyParts);
            if (parts.isEmpty())
                throw UsageError{
                    QStringLiteral("--lists: name at least one list id (see 'lists')")};
            for (const QString& part : parts) {
                bool ok = false;
                // Parts are trimmed, so "3, 4" is accepted.
                const int id = part.trimmed().toInt(&ok);
                if (!ok)
                    throw UsageError{QStringLiteral("--lists: '%1' is not a list id").arg(part)};
                bool known = false;
                // Each id must belong to a head; an entry id deeper inside a list is refused.
                for (const TLRevsInfo& h : heads_) known = known || h.rev_id == id;
                if (!known)
                    throw UsageError{
                        QStringLiteral("--lists: no list head has the id %1 (see 'lists')")
                            .arg(id)};
                wanted << id;
            }
            // A group stands for the lists in it.
            st::db::Statement parentOf(
                db()->handle(),
                QStringLiteral("select Parent_ID from List_Entries where Entry_ID=?"));
            // A head is visible when it is named or when its parent is named: with group 5 holding
            // list 7, "--lists 5" shows both 5 and 7.
            for (TLRevsInfo& h : heads_) {
                parentOf.reset();
                parentOf.bind(1, h.rev_id);
                // A head with no row counts as having parent 0, which matches no wanted id.
                const int parent = parentOf.step() ? parentOf.intValue(0) : 0;
                h.fshow = wanted.contains(h.rev_id) || (parent > 0 && wanted.contains(parent));
            }
        }
        return heads_;
    }

    // The visible lists in the form LoadSearchTree takes, built from heads().
    QString visibles() { return st::tree::MakeVisibleLists(heads(), true); }

    // The ids of the visible heads, in head order, for JSON answers.
    QJsonArray visibleListIds() {
        QJsonArray a;
        for (const TLRevsInfo& h : heads())
            if (h.fshow) a.append(h.rev_id);
        return a;
    }

    // Short code and title of an entry.
    std::pair<QString, QString> names(int id) {
        // The statement is prepared on first use and rebound for every id; an unknown id gives two
        // empty strings.
        if (!byId_)
            byId_ = std::make_unique<st::db::Statement>(
                db()->handle(),
                QStringLiteral(
                    "select Entry_Short, List_Title from List_Entries where Entry_ID=?"));
        byId_->reset();
        byId_->bind(1, id);
        if (!byId_->step()) return {};
        return {byId_->value(0).toString().trimmed(), byId_->value(1).toString().trimmed()};
    }

  private:
    const ParsedArgs& args_;
    QString iniPath_;
    std::unique_ptr<Database> db_;
    QList<TLRevsInfo> heads_;
    bool headsRead_ = false;
    std::unique_ptr<st::db::Statement> byId_;
};

// The frame every JSON answer has.
QJsonObject Envelope(Env& env, const ParsedArgs& a) {
    QJsonObject asked;
    asked[QStringLiteral("command")] = a.command;
    asked[QStringLiteral("arguments")] = QJsonArray::fromStringList(a.positional);
    // Switches show as true and valued options as their text; --json itself is left out.
    QJsonObject opts;
    for (const auto& [k, v] : a.options)
        if (k != u"json") opts[k] = v.isEmpty() ? QJsonValue(true) : QJsonValue(v);
    asked[QStringLiteral("options")] = opts;
    QJsonObject o;
    o[QStringLiteral("asked")] = asked;
    // Asking for the path opens the database if the command has not done so yet, so building an
    // envelope can raise a usage error.
    o[QStringLiteral("database")] = env.db()->path();
    o[QStringLiteral("time")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    return o;
}

void PrintJson(QTextStream& out, const QJsonObject& o) {
    out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

// The list a node belongs to: its revision when positive, else its own id, as for a head.
int ListOf(const LoadedNode& n) {
    return n.revision > 0 ? n.revision : n.id();
}

// ---- searches -------------------------------------------------------------

// The entry query of a quick-search text, bound as the search box binds it.
std::unique_ptr<Query> QuickSearchQuery(Database* db, const QString& text, bool searchCache) {
    // A blank text runs the whole-list query, which gives every entry.
    if (text.trimmed().isEmpty())
        return std::make_unique<Query>(db, st::search::kWholeListSearchSQL);
    auto q = std::make_unique<Query>(db, st::search::kQuickSearchSQL);
    // CmdScreen turns the search cache on for larger batches; a single search passes false.
    q->setUseSearchCache(searchCache);
    st::search::BindQuickSearch(*q, st::search::MakeQuickSearchForms(text));
    return q;
}

// The text of a code box after typing `code` into it.
QString CodeBoxText(const QString& code, int mask) {
    // Only the text of FormatCodeText's result is used, with the code passed in as if typed at
    // position 0.
    return st::search::FormatCodeText({code, 0, 0}, mask).text;
}

std::unique_ptr<Query> CodeQuery(Database* db, const QString& code, bool tn, bool exact) {
    // TN codes are trimmed and searched by MakeTN_SQL, which takes no exact flag. UKT codes keep
    // the box's spacing and pass exact on.
    if (tn)
        return std::make_unique<Query>(
            db, st::search::MakeTN_SQL(CodeBoxText(code, st::search::kTNMask).trimmed()));
    return std::make_unique<Query>(
        db, st::search::MakeUKT_SQL(CodeBoxText(code, st::search::kUKTMask), exact));
}

// A node is a hit when data is positive; the others are ancestors kept as context. Names are
// looked up afresh for each node.
QJsonArray NodesJson(Env& env, const st::search::SearchTree& t) {
    QJsonArray a;
    for (const LoadedNode& n : t.nodes) {
        const auto [shortCode, title] = env.names(n.id());
        QJsonObject o;
        o[QStringLiteral("entry_id")] = n.id();
        o[QStringLiteral("hit")] = n.data > 0;
        o[QStringLiteral("depth")] = n.level;
        o[QStringLiteral("short_code")] = shortCode;
        o[QStringLiteral("title")] = title;
        o[QStringLiteral("list_id")] = ListOf(n);
        // hidden_list appears only on heads of lists that were not searched.
        if (n.hiddenHead) o[QStringLiteral("hidden_list")] = true;
        a.append(o);
    }
    return a;
}

// Indents two blanks per level. Hits start with "* ", context nodes are bracketed, and a node with
// neither short code nor title shows as "#" and its id.
void PrintTree(Env& env, QTextStream& out, const st::search::SearchTree& t) {
    for (const LoadedNode& n : t.nodes) {
        const auto [shortCode, title] = env.names(n.id());
        QString text = shortCode.isEmpty() ? title : shortCode + u' ' + title;
        if (text.isEmpty()) text = QStringLiteral("#") + QString::number(n.id());
        out << QString(n.level * 2, u' ');
        if (n.data > 0)
            out << "* " << text;
        else
            out << "  [" << text << ']';
        if (n.hiddenHead) out << " (list not searched)";
        out << '\n';
    }
}

// The status is kFound when at least one node is a hit; context nodes alone give kNothing.
int ReportTree(Env& env, const ParsedArgs& a, QTextStream& out, st::search::SearchTree& t,
               const QString& caption = QString()) {
    const int hits = t.hitCount();
    if (a.has(QStringLiteral("json"))) {
        QJsonObject o = Envelope(env, a);
        if (!caption.isEmpty()) o[QStringLiteral("caption")] = caption;
        o[QStringLiteral("lists")] = env.visibleListIds();
        o[QStringLiteral("hits")] = hits;
        o[QStringLiteral("results")] = NodesJson(env, t);
        PrintJson(out, o);
    } else {
        PrintTree(env, out, t);
        out << hits << (hits == 1 ? " hit\n" : " hits\n");
    }
    return hits > 0 ? kFound : kNothing;
}

// Needs exactly one positional argument, else a usage error naming the command and what it wanted.
QString OnePositional(const ParsedArgs& a, const QString& what) {
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("'%1' needs exactly one %2").arg(a.command, what)};
    return a.positional.front();
}

// Non-numbers, zero and negatives are refused before any database access.
int EntryIdArgument(const ParsedArgs& a) {
    bool ok = false;
    const int id = OnePositional(a, QStringLiteral("entry id")).toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("'%1' is not an entry id").arg(a.positional.front())};
    return id;
}

st::search::ListMode ModeOf(const ParsedArgs& a) {
    return a.has(QStringLiteral("full")) ? st::search::ListMode::Full
                                         : st::search::ListMode::Filtered;
}

// Returns kNothing only when the database has no heads. A typ of 1 is shown as a list, any other
// value as a group.
int CmdLists(Env& env, const ParsedArgs& a, QTextStream& out) {
    if (!a.positional.isEmpty()) throw UsageError{QStringLiteral("'lists' takes no arguments")};
    QList<TLRevsInfo>& heads = env.heads();
    if (a.has(QStringLiteral("json"))) {
        QJsonObject o = Envelope(env, a);
        QJsonArray arr;
        for (const TLRevsInfo& h : heads) {
            const auto [shortCode, title] = env.names(h.rev_id);
            QJsonObject x;
            x[QStringLiteral("id")] = h.rev_id;
            x[QStringLiteral("kind")] =
                h.typ == 1 ? QStringLiteral("list") : QStringLiteral("group");
            x[QStringLiteral("short_code")] = shortCode;
            x[QStringLiteral("title")] = title;
            x[QStringLiteral("visible")] = h.fshow;
            arr.append(x);
        }
        o[QStringLiteral("results")] = arr;
        PrintJson(out, o);
    } else {
        for (const TLRevsInfo& h : heads) {
            const auto [shortCode, title] = env.names(h.rev_id);
            out << QString::number(h.rev_id).rightJustified(8) << "  "
                << (h.typ == 1 ? "list " : "group") << "  " << (h.fshow ? "visible" : "hidden ")
                << "  " << (shortCode.isEmpty() ? title : shortCode + u' ' + title) << '\n';
        }
    }
    return heads.isEmpty() ? kNothing : kFound;
}

int CmdSearch(Env& env, const ParsedArgs& a, QTextStream& out) {
    // More than one word usually means an unquoted text, hence the hint. No word at all searches
    // the empty text, which gives every entry.
    if (a.positional.size() > 1)
        throw UsageError{QStringLiteral("'search' takes one TEXT; quote a text with blanks")};
    const QString text = a.positional.value(0);
    auto q = QuickSearchQuery(env.db(), text, false);
    st::search::SearchTree t =
        st::search::LoadSearchTree(env.db(), *q, ModeOf(a), env.heads(), env.visibles());
    return ReportTree(env, a, out, t);
}

// Without --zones the defaults of AdvancedZones stand. With it, every zone starts off and only the
// named ones are turned on; names are trimmed and lowered, and empty pieces such as those of
// "title,,text" are passed over.
st::search::AdvancedZones ZonesOf(const ParsedArgs& a) {
    st::search::AdvancedZones z;
    if (!a.has(QStringLiteral("zones"))) return z;
    z.title = z.text = z.reason = z.code = false;
    const QString list = a.value(QStringLiteral("zones"));
    for (const QString& raw : list.split(u',')) {
        const QString name = raw.trimmed().toLower();
        if (name == u"title")
            z.title = true;
        else if (name == u"text")
            z.text = true;
        else if (name == u"reasons")
            z.reason = true;
        else if (name == u"codes")
            z.code = true;
        else if (!name.isEmpty())
            throw UsageError{QStringLiteral("unknown zone '%1' (title, text, reasons, codes)")
                                 .arg(raw.trimmed())};
    }
    if (!(z.title || z.text || z.reason || z.code))
        throw UsageError{QStringLiteral("--zones names no zone")};
    return z;
}

int CmdAdvanced(Env& env, const ParsedArgs& a, QTextStream& out) {
    if (a.positional.size() > 3)
        throw UsageError{QStringLiteral("'advanced' takes at most three patterns")};
    st::search::AdvancedSearch search;
    search.zones = ZonesOf(a);
    // Patterns fill the slots in the order given; slots with no pattern keep their default.
    for (int i = 0; i < a.positional.size(); ++i) search.patterns[size_t(i)] = a.positional[i];
    search.anyOf = a.has(QStringLiteral("any"));
    using st::app::TextId;
    // The caption is built from the current language's texts for the head, "and" and "or", and
    // only the JSON answer carries it.
    const QString caption = search.MakeCaption(st::app::ComposeCurrentText(TextId::asaHead),
                                               st::app::ComposeCurrentText(TextId::stiAnd),
                                               st::app::ComposeCurrentText(TextId::stiOr));
    QStringList sql;
    // When MakeSQL builds no query, the whole-list query runs instead, so every entry is given.
    auto q = std::make_unique<Query>(
        env.db(), search.MakeSQL(sql) ? sql.join(u'\n') : st::search::kWholeListSearchSQL);
    st::search::SearchTree t =
        st::search::LoadSearchTree(env.db(), *q, ModeOf(a), env.heads(), env.visibles());
    return ReportTree(env, a, out, t, caption);
}

int CmdCode(Env& env, const ParsedArgs& a, QTextStream& out) {
    const QString code = OnePositional(a, QStringLiteral("CODE"));
    if (code.trimmed().isEmpty()) throw UsageError{QStringLiteral("the code is empty")};
    // The code search always filters; --full is not an option of this command.
    auto q = CodeQuery(env.db(), code, a.has(QStringLiteral("tn")), a.has(QStringLiteral("exact")));
    st::search::SearchTree t = st::search::LoadSearchTree(
        env.db(), *q, st::search::ListMode::Filtered, env.heads(), env.visibles());
    return ReportTree(env, a, out, t);
}

// ---- show -----------------------------------------------------------------

bool EntryExists(Database* db, int id, QTextStream& err) {
    st::db::Statement probe(db->handle(),
                            QStringLiteral("select 1 from List_Entries where Entry_ID=?"));
    probe.bind(1, id);
    if (probe.step()) return true;
    err << "searchtool-cli: no entry has the id " << id << '\n';
    return false;
}

// The composed text for people: context lines prefixed, hits marked.
QString AnnotateComposed(const QString& plain, const QList<std::pair<int, int>>& own,
                         QList<std::pair<int, int>> hits) {
    // Hits are sorted by start, so one index h can move forward through them as the characters are
    // copied.
    std::sort(hits.begin(), hits.end());
    // Two ranges overlap when each starts before the other ends.
    auto isOwn = [&](int from, int to) {
        for (const auto& [s, e] : own)
            if (s < to && from < e) return true;
        return false;
    };
    QString out;
    qsizetype h = 0;
    int lineStart = 0;
    // Walks the text line by line. A final newline does not yield an extra empty line, but an
    // empty text still yields one.
    while (lineStart <= plain.size()) {
        int lineEnd = int(plain.indexOf(u'\n', lineStart));
        if (lineEnd < 0) lineEnd = int(plain.size());
        if (lineEnd == plain.size() && lineStart == lineEnd && lineStart > 0) break;
        // An empty line is tested as the one-character range at its start, so an empty line inside
        // the entry's own text gets no prefix. For example, plain "ab\ncd" with own [(3,5)] and
        // hits [(0,1)] gives "| «a»b\ncd\n".
        if (!isOwn(lineStart, std::max(lineEnd, lineStart + 1))) out += QStringLiteral("| ");
        for (int i = lineStart; i < lineEnd; ++i) {
            while (h < hits.size() && hits[h].first + hits[h].second <= i) ++h;
            // Opens a mark where a hit starts and closes it after the hit's last character.
            if (h < hits.size() && hits[h].first == i) out += QStringLiteral("\u00ab");
            out += plain[i];
            if (h < hits.size() && hits[h].first + hits[h].second == i + 1)
                out += QStringLiteral("\u00bb");
        }
        out += u'\n';
        lineStart = lineEnd + 1;
    }
    return out;
}

// The composition rules of --rules (ParamSet01 by default); a section that
// holds none is a usage error.
QString RulesOption(Env& env, const ParsedArgs& a) {
    const QString rules = a.has(QStringLiteral("rules")) ? a.value(QStringLiteral("rules"))
                                                         : st::app::ini::ParamSet01;
    // A section counts as holding rules when it has top_max or the first key of one of the step
    // series.
    auto hasRules = [&] {
        const st::app::IniFile ini = env.ini();
        if (ini.hasKey(rules, QStringLiteral("top_max"))) return true;
        for (const char* key : {"down_step_0", "text_step_0", "afte_step_0"})
            if (ini.hasKey(rules, QLatin1String(key))) return true;
        return false;
    };
    // The default section is not checked; only a section named by --rules must exist.
    if (a.has(QStringLiteral("rules")) && !hasRules())
        throw UsageError{
            QStringLiteral("--rules: the settings %1 have no section [%2] of composition rules")
                .arg(env.iniPath(), rules)};
    return rules;
}

// Builds a tree with the visible heads, registers a shower on it, and has the tree announce the
// entry. The shower composes the entry while events are processed, until isComposing turns false.
// The entry's own ranges come from the shower's placement items for that id, and the hits come
// from its highlighter.
int CmdShow(Env& env, const ParsedArgs& a, QTextStream& out, QTextStream& err) {
    const int id = EntryIdArgument(a);
    const QString format = a.has(QStringLiteral("format")) ? a.value(QStringLiteral("format"))
                                                           : QStringLiteral("text");
    // The format is checked before the database is opened.
    if (format != u"text" && format != u"rtf")
        throw UsageError{QStringLiteral("--format: '%1' is neither text nor rtf").arg(format)};
    const QString rules = RulesOption(env, a);
    Database* db = env.db();
    if (!EntryExists(db, id, err)) return kNothing;
    st::tree::TfamTreeV tree;
    tree.SetDatabase(db);
    tree.liHeads = env.heads();
    tree.Make_liVisibles();
    st::text::TfamArShower shower;
    QStringList patterns;
    if (a.has(QStringLiteral("highlight")))
        st::search::FillHiStarWords(patterns, a.value(QStringLiteral("highlight")), true);
    shower.setPatterns(&patterns);
    shower.RegisterMe(&tree, false);
    shower.ReadRules(rules, env.iniPath());
    shower.resize(800, 600);
    tree.NotifyAll(id, true);
    // The loop runs at least once, so the composition started by NotifyAll gets its first events
    // processed.
    do QCoreApplication::processEvents();
    while (shower.isComposing());

    const QString plain = shower.redText->plainText();
    QList<std::pair<int, int>> own, hits;
    for (const st::text::Placement_Item& it : shower.items) {
        if (it.id != id) continue;
        // Each part of a placement item records start and end positions in the composed text; only
        // the parts of the entry itself count as own.
        if (it.isTitle) own.append({it.spTitle, it.epTitle});
        if (it.isText) own.append({it.spText, it.epText});
        if (it.isAfte) own.append({it.spAfte, it.epAfte});
    }
    for (int i = 0; i < shower.thlFound.founkvo; ++i) {
        const st::text::HiliCoo& hc = shower.thlFound.founHil[i];
        // Hits with a negative position or no length are dropped.
        if (hc.scrpos >= 0 && hc.len > 0) hits.append({hc.scrpos, hc.len});
    }
    if (a.has(QStringLiteral("json"))) {
        QJsonObject o = Envelope(env, a);
        o[QStringLiteral("entry_id")] = id;
        o[QStringLiteral("rules")] = rules;
        o[QStringLiteral("text")] =
            format == u"rtf" ? QString::fromLatin1(shower.redText->saveRtf()) : plain;
        // Own ranges are held as [start, end] and hits as [start, length], so both come out as
        // [start, end] pairs in the JSON.
        auto ranges = [](const QList<std::pair<int, int>>& list, bool asEnd) {
            QJsonArray r;
            for (const auto& [s, x] : list) r.append(QJsonArray{s, asEnd ? x : s + x});
            return r;
        };
        o[QStringLiteral("own_ranges")] = ranges(own, true);
        o[QStringLiteral("hit_ranges")] = ranges(hits, false);
        PrintJson(out, o);
    } else if (format == u"rtf") {
        out << QString::fromLatin1(shower.redText->saveRtf());
    } else {
        out << AnnotateComposed(plain, own, hits);
    }
    return kFound;
}

// ---- print and save -------------------------------------------------------

// The detail window's page of --page.
PrintDoc PageOption(const ParsedArgs& a, bool forSaving) {
    const QString page =
        a.has(QStringLiteral("page")) ? a.value(QStringLiteral("page")) : QStringLiteral("text");
    // The names --page accepts, with the page each one selects.
    static const std::pair<const char*, PrintDoc> kPages[] = {{"text", PrintDoc::Text},
                                                              {"law", PrintDoc::Law},
                                                              {"terms", PrintDoc::Terms},
                                                              {"notes", PrintDoc::Notes},
                                                              {"picture", PrintDoc::Picture}};
    for (const auto& [name, doc] : kPages) {
        if (page != QLatin1String(name)) continue;
        // Saving the picture page is refused, with a pointer to picture --raw.
        if (forSaving && doc == PrintDoc::Picture)
            throw UsageError{QStringLiteral(
                "--page picture: the pictures page saves the picture itself (picture --raw)")};
        return doc;
    }
    throw UsageError{
        QStringLiteral("--page: '%1' is none of text, law, terms, notes, picture").arg(page)};
}

// print and save run the detail window itself, off screen, on the entry:
// what they write is what its buttons print and save.
int CmdPrintOrSave(Env& env, const ParsedArgs& a, QTextStream& out, QTextStream& err,
                   bool printing) {
    const int id = EntryIdArgument(a);
    // The page is checked before the file option, so a bad page is reported first.
    const PrintDoc doc = PageOption(a, !printing);
    const QString option = printing ? QStringLiteral("pdf") : QStringLiteral("rtf");
    if (!a.has(option)) throw UsageError{QStringLiteral("--%1 FILE is needed").arg(option)};
    // Made absolute, so the answer names the file in full.
    const QString file = QFileInfo(a.value(option)).absoluteFilePath();
    const QString rules = RulesOption(env, a);
    Database* db = env.db();
    if (!EntryExists(db, id, err)) return kNothing;

    // The data module gives the print header the program's name and the
    // remembered login, as the desktop's does once the database is open.
    st::app::TdmMain dm;
    // The login shown in the header is the one remembered for the settings' login_name.
    dm.login_name = st::app::TdmMain::RememberedLogin(
        *db, env.ini().readString(st::app::ini::Names, st::app::ini::login_name));
    st::tree::TfamTreeV tree;
    tree.SetDatabase(db);
    tree.liHeads = env.heads();
    tree.Make_liVisibles();
    QStringList patterns;
    if (a.has(QStringLiteral("highlight")))
        st::search::FillHiStarWords(patterns, a.value(QStringLiteral("highlight")), true);
    tree.shabs = &patterns;
    st::detail::TfrmDetail window(st::app::kExpertEdition);
    window.setMainTree(&tree, &patterns);
    window.OpenBases();
    // The text page takes its rules from --rules, read after OpenBases.
    window.tsText->ashText->ReadRules(rules, env.iniPath());
    QWidget* pages[] = {window.tsText, window.tsTerms, window.tsLaws, window.tshDodat,
                        window.tsPictu};  // in the order of PrintDoc
    // The chosen page is made current before the entry is selected.
    window.pgMain->setCurrentWidget(pages[int(doc)]);
    window.resize(1000, 800);
    window.show();
    // The entry alone in the tree, selected: the window follows it.
    Query q(db, QStringLiteral("select Entry_id, List_Title, Parent_id, Entry_type, Picture_key, "
                               "Revision_id\nfrom List_entries\nwhere Entry_ID=:id"));
    q.setParam(QStringLiteral("id"), id);
    q.open();
    // laxAlways loads this single row. Selecting the node then makes the window take up the entry,
    // and the loop below waits for the text page to finish composing.
    tree.FillTree1(q, st::tree::laxAlways);
    q.close();
    tree.selectNode(tree.GetNodeByID(id));
    do QCoreApplication::processEvents();
    while (window.tsText->ashText->isComposing());

    bool written = false;
    QString error;
    if (printing) {
        QPrinter printer(QPrinter::HighResolution);
        st::detail::SetPrintMargins(&printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // Written beside the file and renamed, so a failure leaves no half file.
        QTemporaryFile temp(file + QStringLiteral(".XXXXXX"));
        if (!temp.open()) {
            error = QStringLiteral("Cannot write %1: %2").arg(file, temp.errorString());
        } else {
            // Closed at once because only its unique name is needed; the printer writes to it by
            // name. setAutoRemove(false) comes only after a successful rename, and otherwise
            // QTemporaryFile deletes the file when it goes out of scope.
            temp.close();
            printer.setOutputFileName(temp.fileName());
            // When PrintDocument returns false, written stays false and no error is set, which
            // counts as nothing to print.
            if (window.PrintDocument(doc, &printer)) {
                QFile::remove(file);
                written = QFile::rename(temp.fileName(), file);
                if (written)
                    temp.setAutoRemove(false);
                else
                    error = QStringLiteral("Cannot write %1").arg(file);
            }
        }
    } else if (const QByteArray rtf = window.DocumentRtf(doc); !rtf.isEmpty()) {
        // An empty RTF counts as nothing to save. WriteFileSafely sets error when it cannot write
        // the file.
        written = st::app::WriteFileSafely(file, rtf, &error);
    }
    // The window is closed before any error is thrown or reported.
    window.close();
    if (!error.isEmpty()) throw UsageError{error};
    // Nothing written and no error is the kNothing case.
    if (!written) {
        err << "searchtool-cli: the entry has nothing to " << (printing ? "print" : "save")
            << " on that page\n";
        return kNothing;
    }
    if (a.has(QStringLiteral("json"))) {
        QJsonObject o = Envelope(env, a);
        o[QStringLiteral("entry_id")] = id;
        o[QStringLiteral("file")] = file;
        PrintJson(out, o);
    } else {
        out << file << '\n';
    }
    return kFound;
}

// ---- entry ----------------------------------------------------------------

QString PlainOfRich(const QVariant& v) {
    // A NULL column gives empty text. A value stored as text is taken as UTF-8, and one trailing
    // NUL byte is dropped before the RTF reader sees it.
    if (v.isNull()) return QString();
    QByteArray bytes =
        v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    if (!bytes.isEmpty() && bytes.back() == '\0') bytes.chop(1);
    return st::text::RtfPlainText(bytes).trimmed();
}

// Reads the entry row, then its annotations and term links, each only when its table exists.
int CmdEntry(Env& env, const ParsedArgs& a, QTextStream& out, QTextStream& err) {
    const int id = EntryIdArgument(a);
    Database* db = env.db();
    st::db::Statement e(db->handle(),
                        QStringLiteral("select Parent_ID, Revision_ID, Entry_type, Entry_Short, "
                                       "List_Title, Rich_Title, Sort_list, Sort_Num "
                                       "from List_Entries where Entry_ID=?"));
    e.bind(1, id);
    if (!e.step()) {
        err << "searchtool-cli: no entry has the id " << id << '\n';
        return kNothing;
    }
    const int revision = e.value(1).toInt();
    // The entry's list is its positive revision, else the entry itself.
    const int list = revision > 0 ? revision : id;
    QJsonObject entry;
    entry[QStringLiteral("entry_id")] = id;
    entry[QStringLiteral("parent_id")] = e.value(0).toInt();
    entry[QStringLiteral("list_id")] = list;
    entry[QStringLiteral("type")] = e.value(2).toInt();
    entry[QStringLiteral("short_code")] = e.value(3).toString().trimmed();
    entry[QStringLiteral("title")] = e.value(4).toString().trimmed();
    entry[QStringLiteral("full_title")] = PlainOfRich(e.value(5));

    // Kind names belong to the list the entry is in.
    std::map<int, QString> kindNames;
    // Kind names are keyed by SYN_NUMBER within the entry's list; a kind with no name gets an
    // empty kind_name.
    if (db->hasTable(QStringLiteral("SYN_NAME"))) {
        st::db::Statement k(
            db->handle(),
            QStringLiteral("select SYN_NUMBER, NAME from SYN_NAME where REVISION_ID=?"));
        k.bind(1, list);
        while (k.step()) kindNames[k.value(0).toInt()] = k.value(1).toString().trimmed();
    }
    QJsonArray annotations;
    if (db->hasTable(QStringLiteral("SYNONYM"))) {
        // Ordered by kind and then by id, so the annotations of one kind stand together.
        st::db::Statement s(db->handle(),
                            QStringLiteral("select SYNONYM_ID, SYN_NUMBER, TEXT from SYNONYM "
                                           "where ENTRY_ID=? order by SYN_NUMBER, SYNONYM_ID"));
        s.bind(1, id);
        while (s.step()) {
            QJsonObject x;
            const int kind = s.value(1).toInt();
            x[QStringLiteral("id")] = s.value(0).toInt();
            x[QStringLiteral("kind")] = kind;
            x[QStringLiteral("kind_name")] = kindNames.count(kind) ? kindNames[kind] : QString();
            x[QStringLiteral("text")] = PlainOfRich(s.value(2));
            annotations.append(x);
        }
    }
    QJsonArray terms;
    if (db->hasTable(QStringLiteral("Term_In_List"))) {
        // Each Term_ID names an entry whose title is the term and whose rich title serves as its
        // definition; the terms are sorted by title.
        st::db::Statement t(
            db->handle(),
            QStringLiteral("Select List_Entries.Entry_ID, List_Entries.List_Title, "
                           "List_Entries.Rich_Title FROM List_Entries INNER JOIN Term_In_List "
                           "ON List_Entries.Entry_ID = Term_In_List.Term_ID "
                           "WHERE (Term_In_List.Entry_ID)=? ORDER by List_Entries.List_Title"));
        t.bind(1, id);
        while (t.step()) {
            QJsonObject x;
            x[QStringLiteral("entry_id")] = t.value(0).toInt();
            x[QStringLiteral("title")] = t.value(1).toString().trimmed();
            x[QStringLiteral("definition")] = PlainOfRich(t.value(2));
            terms.append(x);
        }
    }
    if (a.has(QStringLiteral("json"))) {
        QJsonObject o = Envelope(env, a);
        o[QStringLiteral("entry")] = entry;
        o[QStringLiteral("annotations")] = annotations;
        o[QStringLiteral("terms")] = terms;
        PrintJson(out, o);
        return kFound;
    }
    // Fields print in a fixed order with names padded to 12 characters, and numbers go through
    // toInt.
    for (const char* key :
         {"entry_id", "short_code", "title", "full_title", "type", "list_id", "parent_id"}) {
        const QJsonValue v = entry[QLatin1String(key)];
        out << QString::fromLatin1(key).leftJustified(12) << ' '
            << (v.isString() ? v.toString() : QString::number(v.toInt())) << '\n';
    }
    if (!annotations.isEmpty()) out << "annotations:\n";
    for (const QJsonValue& v : annotations) {
        const QJsonObject x = v.toObject();
        const QString name = x[QStringLiteral("kind_name")].toString();
        // A kind without a name shows its number, and the further lines of a text are indented
        // under it.
        out << "  [" << (name.isEmpty() ? QString::number(x[QStringLiteral("kind")].toInt()) : name)
            << "] " << x[QStringLiteral("text")].toString().replace(u'\n', QStringLiteral("\n    "))
            << '\n';
    }
    if (!terms.isEmpty()) out << "terms:\n";
    for (const QJsonValue& v : terms) {
        const QJsonObject x = v.toObject();
        out << "  " << x[QStringLiteral("title")].toString() << " ("
            << x[QStringLiteral("entry_id")].toInt() << ")\n";
    }
    return kFound;
}

// ---- reading input files -------------------------------------------------

// Inputs are read whole, so their size is bounded: a device or a runaway
// pipe gets a message, not all the memory there is.
constexpr qint64 kScreenLimit = qint64(16) << 20;
// The limit for an RTF file; screen input gets 16 MiB, RTF files 256 MiB.
constexpr qint64 kRtfLimit = qint64(256) << 20;

// Reads one byte past the limit, so a file of exactly the limit passes and anything larger is
// refused without reading the rest.
QByteArray ReadBounded(QFile& f, const QString& name, qint64 limit) {
    QByteArray bytes = f.read(limit + 1);
    if (bytes.size() > limit)
        throw UsageError{QStringLiteral("%1 is larger than %2 MiB; split it")
                             .arg(name == u"-" ? QStringLiteral("standard input") : name)
                             .arg(limit >> 20)};
    return bytes;
}

// ---- screen ---------------------------------------------------------------

bool IsCodeLine(const QString& line) {
    static const QRegularExpression shape(QStringLiteral("^[0-9][0-9 .]*$"));
    int digits = 0;
    for (QChar c : line) digits += c.isDigit();
    return digits >= 2 && shape.match(line).hasMatch();
}

// Quotes a field that holds a comma, quote or line break, doubling any quotes inside: a"b,c
// becomes "a""b,c".
QString CsvField(QString s) {
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r')) {
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + s + u'"';
    }
    return s;
}

// Runs one search per non-empty line, each under the same visible lists. The summary goes with the
// answer, except under --csv, where it goes to err so that standard output holds only CSV rows.
int CmdScreen(Env& env, const ParsedArgs& a, QTextStream& out, QTextStream& err) {
    const QString file = OnePositional(a, QStringLiteral("FILE (or - for standard input)"));
    // CSV and JSON both write to out, so they exclude each other.
    if (a.has(QStringLiteral("csv")) && a.has(QStringLiteral("json")))
        throw UsageError{QStringLiteral("--csv and --json exclude each other")};
    QFile f;
    if (file == u"-") {
        if (!f.open(stdin, QIODevice::ReadOnly))
            throw UsageError{QStringLiteral("cannot read standard input")};
    } else {
        f.setFileName(file);
        if (!f.open(QIODevice::ReadOnly))
            throw UsageError{QStringLiteral("cannot read %1: %2").arg(file, f.errorString())};
    }
    // Input is read as UTF-8 and split at '\n'; a '\r' left before the break goes with the trim of
    // each item.
    QStringList lines = QString::fromUtf8(ReadBounded(f, file, kScreenLimit)).split(u'\n');
    Database* db = env.db();
    const QString visibles = env.visibles();
    int textLines = 0;
    // Text lines are counted first, and with more than three of them the text searches use the
    // search cache.
    for (const QString& l : lines) textLines += !l.trimmed().isEmpty() && !IsCodeLine(l.trimmed());
    const bool exact = a.has(QStringLiteral("exact"));
    const bool json = a.has(QStringLiteral("json")), csv = a.has(QStringLiteral("csv"));

    QJsonArray rows;
    int itemCount = 0, found = 0, hitTotal = 0, skipped = 0;
    if (csv) out << "line,input,type,hits,entries\n";
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString item = lines[n].trimmed();
        if (item.isEmpty()) {
            // A last empty piece, left by a final newline, is not counted as a skipped line.
            if (n + 1 < lines.size()) ++skipped;
            continue;
        }
        // Line numbers in the answer are 1-based positions in the input, with empty lines counted.
        ++itemCount;
        const bool code = IsCodeLine(item);
        // Many texts: the folded copies of the search columns pay for themselves.
        auto q =
            code ? CodeQuery(db, item, false, exact) : QuickSearchQuery(db, item, textLines > 3);
        st::search::SearchTree t = st::search::LoadSearchTree(
            db, *q, st::search::ListMode::Filtered, env.heads(), visibles);
        QJsonArray entries;
        QStringList brief;
        for (const LoadedNode& node : t.nodes) {
            // Only hits count; context ancestors are left out of the entries and of the count.
            if (node.data <= 0) continue;
            const auto [shortCode, title] = env.names(node.id());
            QJsonObject x;
            x[QStringLiteral("entry_id")] = node.id();
            x[QStringLiteral("short_code")] = shortCode;
            x[QStringLiteral("title")] = title;
            x[QStringLiteral("list_id")] = ListOf(node);
            entries.append(x);
            // brief gives "id", or "id:short" when there is a short code, for each hit in the text
            // and CSV forms.
            brief << (shortCode.isEmpty() ? QString::number(node.id())
                                          : QString::number(node.id()) + u':' + shortCode);
        }
        const int hits = int(entries.size());
        hitTotal += hits;
        found += hits > 0;
        const QString type = code ? QStringLiteral("code") : QStringLiteral("text");
        if (json) {
            QJsonObject r;
            r[QStringLiteral("line")] = int(n + 1);
            r[QStringLiteral("input")] = item;
            r[QStringLiteral("type")] = type;
            r[QStringLiteral("hits")] = hits;
            r[QStringLiteral("entries")] = entries;
            rows.append(r);
        } else if (csv) {
            out << (n + 1) << ',' << CsvField(item) << ',' << type << ',' << hits << ','
                << CsvField(brief.join(u';')) << '\n';
        } else {
            out << "line " << (n + 1) << " (" << type << ") " << item << ": ";
            if (hits == 0)
                out << "nothing found\n";
            else
                out << hits << (hits == 1 ? " hit: " : " hits: ")
                    << brief.join(QStringLiteral(", ")) << '\n';
        }
    }
    const QString summary =
        QStringLiteral("%1 items, %2 with hits, %3 without, %4 hits in all")
            .arg(itemCount)
            .arg(found)
            .arg(itemCount - found)
            .arg(hitTotal) +
        (skipped ? QStringLiteral(", %1 empty lines skipped").arg(skipped) : QString());
    if (json) {
        QJsonObject o = Envelope(env, a);
        o[QStringLiteral("lists")] = env.visibleListIds();
        o[QStringLiteral("results")] = rows;
        QJsonObject s;
        s[QStringLiteral("items")] = itemCount;
        s[QStringLiteral("with_hits")] = found;
        s[QStringLiteral("without_hits")] = itemCount - found;
        s[QStringLiteral("hits")] = hitTotal;
        s[QStringLiteral("empty_lines_skipped")] = skipped;
        o[QStringLiteral("summary")] = s;
        PrintJson(out, o);
    } else if (csv) {
        err << summary << '\n';
    } else {
        out << summary << '\n';
    }
    // kFound when at least one item found something.
    return found > 0 ? kFound : kNothing;
}

// ---- pictures -------------------------------------------------------------

int CmdPictures(Env& env, const ParsedArgs& a, QTextStream& out, QTextStream& err) {
    namespace pic = st::pictures;
    // Lists the pictures the entry shows through ListPictures, with each picture's stored
    // extension and caption loaded separately.
    const int id = EntryIdArgument(a);
    Database* db = env.db();
    // Origins exist only when the schema has the picture-origin column. Without it originNames
    // stays empty, so any --origin is refused.
    const bool origins = st::db::DetectOptionalSchema(*db).pictureOriginId;
    QMap<int, QString> originNames;
    if (origins)
        for (const pic::PictureOrigin& o : pic::ReadPictureOrigins(*db)) originNames[o.id] = o.name;
    pic::ListingOptions options;
    options.withOrigins = origins;
    if (a.has(QStringLiteral("origin"))) {
        bool ok = false;
        options.originFilter = a.value(QStringLiteral("origin")).toInt(&ok);
        // The origin id must be one of those read from the database.
        if (!ok || !originNames.contains(*options.originFilter))
            throw UsageError{QStringLiteral("--origin: no picture origin has the id '%1'")
                                 .arg(a.value(QStringLiteral("origin")))};
    }
    // The word for an untitled picture comes from the Local_Words resource when it has a "Picture"
    // entry; otherwise the default of ListingOptions stands.
    if (const auto words = st::app::ResourceSet::current().find(QStringLiteral("Strings"),
                                                                QStringLiteral("Local_Words")))
        if (auto w = st::app::WordTable::parse(*words).value(QStringLiteral("Picture")))
            options.untitledWord = *w;
    const pic::PictureListing listing = pic::ListPictures(*db, id, options);
    if (!listing.entryFound) {
        err << "searchtool-cli: no entry has the id " << id << '\n';
        return kNothing;
    }
    QJsonArray pictures;
    for (const pic::PictureTab& t : listing.tabs) {
        const pic::StoredPicture p = pic::LoadStoredPicture(*db, t.pictureId);
        QJsonObject x;
        x[QStringLiteral("picture_id")] = t.pictureId;
        x[QStringLiteral("title")] = t.title;
        x[QStringLiteral("extension")] = p.ext;
        x[QStringLiteral("origin_id")] = t.originId ? QJsonValue(*t.originId) : QJsonValue();
        x[QStringLiteral("origin")] =
            t.originId ? QJsonValue(originNames.value(*t.originId)) : QJsonValue();
        x[QStringLiteral("description")] = p.caption;
        pictures.append(x);
    }
    const QString placeholder = pic::PlaceholderName(listing.placeholder);
    if (a.has(QStringLiteral("json"))) {
        QJsonObject o = Envelope(env, a);
        o[QStringLiteral("entry_id")] = id;
        o[QStringLiteral("picture_key")] = listing.pictureKey;
        // The entry whose pictures are shown; the JSON gives null when there is none.
        o[QStringLiteral("owner_id")] =
            listing.ownerId > 0 ? QJsonValue(listing.ownerId) : QJsonValue();
        o[QStringLiteral("placeholder")] = placeholder.isEmpty() ? QJsonValue() : placeholder;
        o[QStringLiteral("pictures")] = pictures;
        PrintJson(out, o);
    } else {
        out << "entry " << id << ", picture_key " << listing.pictureKey << '\n';
        // An ownerId equal to the entry means its own pictures; another positive id is the
        // ancestor they come from.
        if (listing.ownerId == id)
            out << "its own pictures\n";
        else if (listing.ownerId > 0)
            out << "pictures of entry " << listing.ownerId << " (nearest ancestor with pictures)\n";
        for (const QJsonValue& v : pictures) {
            const QJsonObject x = v.toObject();
            out << "  " << x[QStringLiteral("picture_id")].toInt() << "  "
                << x[QStringLiteral("title")].toString() << "  "
                << x[QStringLiteral("extension")].toString();
            if (!x[QStringLiteral("origin_id")].isNull())
                out << "  [" << x[QStringLiteral("origin_id")].toInt() << ": "
                    << x[QStringLiteral("origin")].toString() << ']';
            out << '\n';
            const QString d = x[QStringLiteral("description")].toString().trimmed();
            if (!d.isEmpty()) out << "      " << d << '\n';
        }
        if (!placeholder.isEmpty()) out << "placeholder " << placeholder << '\n';
    }
    // Showing a placeholder counts as nothing found.
    return placeholder.isEmpty() ? kFound : kNothing;
}

int CmdPicture(Env& env, const ParsedArgs& a, QTextStream& out, QTextStream& err) {
    namespace pic = st::pictures;
    // Writes one picture, either its stored bytes or a PNG as the program's decoders draw it.
    // Exactly one of --out and --raw must be given.
    bool ok = false;
    const QString arg = OnePositional(a, QStringLiteral("picture id"));
    const int id = arg.toInt(&ok);
    if (!ok || id <= 0) throw UsageError{QStringLiteral("'%1' is not a picture id").arg(arg)};
    const bool raw = a.has(QStringLiteral("raw")), png = a.has(QStringLiteral("out"));
    if (raw == png) throw UsageError{QStringLiteral("'picture' needs one of --out and --raw")};
    const QString file = a.value(raw ? QStringLiteral("raw") : QStringLiteral("out"));
    if (file.isEmpty()) throw UsageError{QStringLiteral("name the file to write")};
    Database* db = env.db();
    // The pictures table is checked before loading, so a database without it gives a usage error.
    if (!db->hasTable(st::db::tables::Pictures))
        throw UsageError{QStringLiteral("the database has no pictures table")};
    const pic::StoredPicture p = pic::LoadStoredPicture(*db, id);
    if (!p.found) {
        err << "searchtool-cli: no picture has the id " << id << '\n';
        return kNothing;
    }
    // bytes starts as the stored bytes; for --out it is emptied and refilled with the PNG through
    // the buffer.
    QByteArray bytes = p.bytes;
    QString what = QStringLiteral("%1 bytes").arg(bytes.size());
    if (png) {
        QString error;
        const pic::Picture decoded = pic::DecodePicture(p.bytes, p.ext, &error);
        if (decoded.isNull()) {
            err << "searchtool-cli: picture " << id << " (" << p.ext
                << ") cannot be drawn: " << (error.isEmpty() ? QStringLiteral("no decoder") : error)
                << '\n';
            // A picture that cannot be drawn is an error, not a case of nothing found.
            return kError;
        }
        const QImage image = decoded.render();
        QBuffer buffer(&bytes);
        bytes.clear();
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG")) {
            err << "searchtool-cli: picture " << id << " could not be drawn\n";
            return kError;
        }
        what = QStringLiteral("%1x%2 PNG").arg(image.width()).arg(image.height());
    }
    QString error;
    // A write failure becomes a usage error carrying WriteFileSafely's message.
    if (!st::app::WriteFileSafely(file, bytes, &error)) throw UsageError{error};
    out << "picture " << id << " (" << p.ext << ", entry " << p.entryId << ") written to " << file
        << ": " << what << '\n';
    return kFound;
}

// Needs neither settings nor database, so Run calls it before building Env.
int CmdRtf2Txt(const ParsedArgs& a, QTextStream& out) {
    const QString file = OnePositional(a, QStringLiteral("FILE"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw UsageError{QStringLiteral("cannot read %1: %2").arg(file, f.errorString())};
    // A value that is not RTF is shown as its text, as the program shows it.
    const QByteArray bytes = ReadBounded(f, file, kRtfLimit);
    const QString text = st::text::RtfPlainText(bytes);
    out << text;
    if (!text.endsWith(u'\n')) out << '\n';
    // Returns kNothing when the text holds only blanks.
    return text.trimmed().isEmpty() ? kNothing : kFound;
}

}  // namespace

// The command word, or an empty string when the arguments do not parse.
QString CommandOf(const QStringList& args) {
    try {
        return Parse(args).command;
    } catch (const UsageError&) {
        return QString();
    }
}

int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
    try {
        const ParsedArgs a = Parse(args);
        const CommandSpec* cmd = FindCommand(a.command);
        // Without a command, the main help goes to err with kError. With --help and no command or
        // an unknown one, it goes to out with kFound.
        if (a.command.isEmpty() || (!cmd && a.has(QStringLiteral("help")))) {
            (a.command.isEmpty() && !a.has(QStringLiteral("help")) ? err : out) << MainHelp();
            return a.has(QStringLiteral("help")) ? kFound : kError;
        }
        if (!cmd) throw UsageError{QStringLiteral("unknown command '%1'").arg(a.command)};
        // A known command with --help prints its own help without touching the settings or the
        // database.
        if (a.has(QStringLiteral("help"))) {
            out << CommandHelp(*cmd);
            return kFound;
        }
        if (a.command == u"rtf2txt") return CmdRtf2Txt(a, out);
        // Env is built only after help and rtf2txt are handled; its constructor already refuses a
        // missing --ini file.
        Env env(a);
        if (a.command == u"lists") return CmdLists(env, a, out);
        if (a.command == u"search") return CmdSearch(env, a, out);
        if (a.command == u"advanced") return CmdAdvanced(env, a, out);
        if (a.command == u"code") return CmdCode(env, a, out);
        if (a.command == u"show") return CmdShow(env, a, out, err);
        if (a.command == u"entry") return CmdEntry(env, a, out, err);
        if (a.command == u"print") return CmdPrintOrSave(env, a, out, err, true);
        if (a.command == u"save") return CmdPrintOrSave(env, a, out, err, false);
        if (a.command == u"pictures") return CmdPictures(env, a, out, err);
        if (a.command == u"picture") return CmdPicture(env, a, out, err);
        // screen is the only command name left, since FindCommand matched one of the table's
        // names.
        return CmdScreen(env, a, out, err);
    } catch (const UsageError& e) {
        err << "searchtool-cli: " << e.text << '\n';
        return kError;
    } catch (const DbError& e) {
        err << "searchtool-cli: database error: " << e.text() << '\n';
        return kError;
    } catch (const std::bad_alloc&) {
        err << "searchtool-cli: out of memory\n";
        return kError;
    } catch (const std::exception& e) {
        err << "searchtool-cli: " << e.what() << '\n';
        return kError;
    }
}

}  // namespace st::cli
