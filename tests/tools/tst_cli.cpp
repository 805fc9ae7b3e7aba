// The command-line companion, run as a program on fixture databases, and
// compared with the desktop program's own search path.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/searchresults.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "db/database.h"
#include "search/dialogs.h"
#include "search/treeparam.h"
#include "text/arshower.h"
#include "tools/builder.h"
#include "tree/treev.h"

namespace {

// ST_BIN_DIR comes from the build; initTestCase stops the whole run at once if the companion
// binary is not there.
const QString kCli = QStringLiteral(ST_BIN_DIR "/searchtool-cli");

// Two lists and a list that the settings exclude.
const char* kFixture = R"({"entries": [
  {"kind": "list", "id": 10, "title": "Перелік",
   "synonymKinds": [{"number": 2, "name": "UKT", "inherit": 1}],
   "children": [
    {"id": 11, "short": "1A001", "title": "Насоси відцентрові", "text": "Насоси для рідин",
     "synonyms": [{"kind": 2, "text": "8413 70 30 00"}]},
    {"id": 12, "short": "1A002", "title": "Лазери",
     "synonyms": [{"kind": 2, "text": "9013"}], "children": [
      {"id": 13, "title": "a) лазерні діоди", "text": "pump laser"},
      {"id": 15, "title": "b) інші", "children": [
        {"id": 16, "title": "1. heat exchanger pumps", "text": "Zürich"}]}]},
    {"id": 14, "short": "1A003", "title": "Zurich pumps",
     "synonyms": [{"kind": 2, "text": "8413"}]}]},
  {"kind": "list", "id": 30, "title": "Other",
   "synonymKinds": [{"number": 2, "name": "UKT", "inherit": 1}],
   "children": [
    {"id": 31, "short": "X1", "title": "First pump", "synonyms": [{"kind": 2, "text": "8413 11 00 00"}]},
    {"id": 32, "short": "X2", "title": "Second"}]},
  {"kind": "list", "id": 50, "title": "Hidden", "children": [
    {"id": 51, "short": "H1", "title": "Hidden pump"}]},
  {"kind": "group", "id": 60, "title": "Group", "children": [
    {"kind": "list", "id": 61, "title": "Inner", "children": [
      {"id": 62, "short": "G1", "title": "Grouped valve"}]}]}
]})";

// A Run left at its defaults (status -1, empty texts) means that the process did not start or did
// not finish in time, so the commands test fails on its status comparison.
struct Run {
    int status = -1;
    QString out, err;
};

}  // namespace

// Every command runs with the temporary folder as its working directory, so the relative names in
// the rows (items.txt, pics.db, c.db through SearchTool.ini) resolve there. Without --ini, the
// companion takes its settings from that folder's SearchTool.ini, which the "excluded list" row
// relies on.
class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString oldCwd;

    // Runs the companion once and gathers its exit status and both output streams as UTF-8.
    Run cli(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(kCli, args);
        if (!p.waitForStarted()) return {};
        // Input is written only when it is given, but the write channel is always closed, so a
        // command reading standard input ("screen -") sees the end of input instead of waiting for
        // more.
        if (!input.isEmpty()) p.write(input);
        p.closeWriteChannel();
        // Waits at most 30 seconds; a process that is still running is killed and the empty Run is
        // returned.
        if (!p.waitForFinished(30000)) {
            p.kill();
            return {};
        }
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // --json is a global option placed before the command. Output that does not parse gives an
    // empty object, so every field read from it yields 0, false or an empty value, and the
    // comparisons fail.
    QJsonObject json(const QStringList& args) {
        const Run r = cli(QStringList{"--json"} + args);
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }
    // "+id/level" for hits, "-id/level" for context, in order.
    static QString shapeOf(const QJsonArray& nodes) {
        QStringList s;
        for (const QJsonValue& v : nodes) {
            const QJsonObject o = v.toObject();
            s << QStringLiteral("%1%2/%3")
                     .arg(o["hit"].toBool() ? "+" : "-")
                     .arg(o["entry_id"].toInt())
                     .arg(o["depth"].toInt());
        }
        return s.join(u' ');
    }
    // The desktop tree stores a hit as a positive data value and context as a negative one, with
    // the absolute value as the entry id, so both overloads give the same string for the same
    // tree. The tree's "nothing found" line has data 0 at level 0 and comes out as "-0/0", the
    // string the comparison tests use for an empty filtered result.
    static QString shapeOf(const st::tree::EntryTreeModel* m) {
        QStringList s;
        for (int i = 0; i < m->count(); ++i) {
            const int d = m->node(i).data;
            s << QStringLiteral("%1%2/%3")
                     .arg(d > 0 ? "+" : "-")
                     .arg(std::abs(d))
                     .arg(m->node(i).level);
        }
        return s.join(u' ');
    }
    // A failed open marks the test as failed and returns from this helper only.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The main window on the fixture, with the excluded list hidden as the
    // selector hides it at start-up: the tree shape a search gives there.
    QString desktopShape(const std::function<void(st::app::TfrmSearchResults&)>& search) {
        // The current directory is switched to the fixture folder for the time the window is built
        // and searched, so the data module reads SearchTool.ini and c.db from there; it is set
        // back before returning, on both paths.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Any message the program would show to the user turns into a test failure.
        st::app::SetMessageHook([](const QString& m) { QFAIL(qPrintable(m)); });
        st::app::TdmMain dm;
        st::app::TfrmSearchResults w;
        st::search::TfrmZEDCode zed;
        w.setZEDDialog(&zed);
        // The window's OpenBases is handed to the data module as an opener before the data
        // module's own OpenBases runs.
        dm.addBaseOpener([&w] { w.OpenBases(); });
        dm.OpenBases();
        // Hides list 50 the way the settings exclude it in the companion, so both sides search the
        // same lists.
        for (st::tree::TLRevsInfo& h : w.trView->liHeads) h.fshow = h.rev_id != 50;
        w.trView->Make_liVisibles();
        search(w);
        // The preview is composed after the search returns; qWaitFor polls for at most its default
        // five seconds. If composition is still running, a marker text is returned that never
        // equals a tree shape.
        const bool composed = QTest::qWaitFor([&] { return !w.ashPrevi->isComposing(); });
        QDir::setCurrent(cwd);
        return composed ? shapeOf(w.trView->model()) : QStringLiteral("composition never ended");
    }
    // Hashes a file with SHA-1. An unreadable file gives an empty array, which equals only another
    // empty array.
    QByteArray hashOf(const QString& name) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    }

    // Builds pics.db: list 1 holds entry 2 with three pictures (origin 1, origin 2 with an empty
    // title, and an undecodable x.xyz without an origin), entry 3 below it without pictures, and
    // bare entry 4. The pictures tests rely on this layout, with picture 1 being the green 6 × 4
    // BMP and picture 3 the x.xyz.
    void buildPicturesDb() {
        QImage img(6, 4, QImage::Format_RGB32);
        img.fill(Qt::green);
        QVERIFY(img.save(dir.filePath("g.bmp"), "BMP"));
        writeFile("x.xyz", "not a picture");
        st::tools::BuildDatabaseFromText(R"({
          "pictureOrigins": [{"id": 0, "name": "All"}, {"id": 1, "name": "Editors"},
                             {"id": 2, "name": "Makers"}],
          "entries": [{"kind": "list", "id": 1, "title": "L", "children": [
            {"id": 2, "title": "Has", "pictures": [
               {"file": "g.bmp", "title": "Green", "caption": "a green square", "origin": 1},
               {"file": "g.bmp", "title": "", "caption": "no title", "origin": 2},
               {"file": "x.xyz", "title": "Odd", "caption": "odd"}],
             "children": [{"id": 3, "title": "Sub"}]},
            {"id": 4, "title": "Bare"}]}]})",
                                         dir.filePath("pics.db"), QDir(dir.path()));
    }
  private slots:
    void initTestCase() {
        // Stops every later test if the companion was not built.
        QVERIFY(QFile::exists(kCli));
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("c.db"));
        // SearchTool.ini excludes list 50 and holds the two rule sections that --rules selects;
        // other.ini names the same database with nothing excluded, and noname.ini lacks DB_Name.
        writeFile("SearchTool.ini",
                  "[Names]\nDB_Name=c.db\n[Excluded]\nList_1=50\n"
                  "[ParamSet01]\ntop_max=2\ndown_step_0=1\ntext_step_0=1\n"
                  "[ParamSet02]\ntop_max=0\ntext_step_0=0\n");
        writeFile("other.ini", "[Names]\nDB_Name=c.db\n");
        writeFile("noname.ini", "[Names]\nLanguage=ENU\n");
        // Neither of these is a database the companion can read: garbage.db is 4096 'x' bytes, and
        // access.mdb begins like an Access file, for which the error names searchtool-import.
        writeFile("garbage.db", QByteArray(4096, 'x'));
        writeFile("access.mdb",
                  QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2000, '\0'));
        writeFile("plain.txt", "not rich text");
        buildPicturesDb();
        writeFile("e.rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello {\\b bold} w\\u246?rld\\par}");
        {
            // A sparse file: 300 MiB that take no room on the disk.
            QFile huge(dir.filePath("huge.rtf"));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            huge.write("{\\rtf1 ");
            // The file grows to 300 MiB after its 7 written bytes, which is above the 256 MiB that
            // rtf2txt accepts.
            QVERIFY(huge.resize(qint64(300) << 20));
        }
        // Six lines, one of them empty: 8413 (code), насос% (text), an empty line, no such thing
        // (text, nothing found), 8413 70 30 00 (code) and 9999 99 (code, nothing found). That
        // gives 5 items, 3 with hits and 2 without, and the empty line keeps the numbering of the
        // lines after it.
        writeFile("items.txt", "8413\nнасос%\n\nno such thing\n8413 70 30 00\n9999 99\n");
    }

    // Each command's main path, its errors and its exit status.
    void commands_data() {
        // Columns: arguments, expected exit status, a fragment stdout must contain, and a fragment
        // stderr must contain. An empty inErr also requires stderr to be empty. The rows use 0 for
        // results, 1 for nothing found or no such entry, and 2 for usage, file or settings errors.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("inOut");
        QTest::addColumn<QString>("inErr");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "screen FILE"
                              << "";
        QTest::newRow("command help") << QStringList{"search", "--help"} << 0 << "--full"
                                      << "";
        QTest::newRow("no command") << QStringList{} << 2 << ""
                                    << "usage:";
        QTest::newRow("unknown command") << QStringList{"frob"} << 2 << ""
                                         << "unknown command";
        QTest::newRow("unknown option") << QStringList{"search", "--x", "a"} << 2 << ""
                                        << "unknown option --x";
        QTest::newRow("option without value") << QStringList{"search", "a", "--lists"} << 2 << ""
                                              << "needs a value";
        QTest::newRow("lists") << QStringList{"lists"} << 0 << "hidden"
                               << "";
        // "* " and the short code start a hit line; entry 11's title contains "Насоси".
        QTest::newRow("search hit") << QStringList{"search", u"насос"_qs} << 0 << "* 1A001"
                                    << "";
        // Entry 16 is the hit, and its ancestor 12 is shown in brackets as context.
        QTest::newRow("search context")
            << QStringList{"search", "exchanger"} << 0 << "[1A002 Лазери]"
            << "";
        // After "--", "-laser" is the search text rather than an option; nothing matches it, so
        // the status is 1.
        QTest::newRow("text after --") << QStringList{"search", "--", "-laser"} << 1 << "0 hits"
                                       << "";
        QTest::newRow("search nothing") << QStringList{"search", "qqqzzz"} << 1 << "0 hits"
                                        << "";
        // List 50 is excluded by SearchTool.ini, so "Hidden pump" finds nothing, prints nothing
        // and still writes no error.
        QTest::newRow("excluded list") << QStringList{"search", "Hidden pump"} << 1 << ""
                                       << "";
        // Naming list 50 with --lists searches it despite the exclusion.
        QTest::newRow("--lists") << QStringList{"search", "--lists", "50", "Hidden pump"} << 0
                                 << "* H1"
                                 << "";
        // Group 60 covers its inner list 61, which holds G1.
        QTest::newRow("--lists, a group")
            << QStringList{"search", "--lists", "60", "valve"} << 0 << "* G1"
            << "";
        // Only list 10 is searched, and it has no valve.
        QTest::newRow("--lists, another list")
            << QStringList{"search", "--lists", "10", "valve"} << 1 << ""
            << "";
        QTest::newRow("--lists unknown") << QStringList{"search", "--lists", "77", "a"} << 2 << ""
                                         << "no list head has the id 77";
        QTest::newRow("code") << QStringList{"code", "8413"} << 0 << "* 1A003"
                              << "";
        // Ten digits typed without blanks still match the stored "8413 70 30 00" of entry 11.
        QTest::newRow("code typed without blanks")
            << QStringList{"code", "8413703000"} << 0 << "* 1A001"
            << "";
        QTest::newRow("code tn") << QStringList{"code", "--tn", "8413"} << 1 << ""
                                 << "";
        // Quote characters are taken as part of the code text: nothing is found, the status is 1
        // and no error is written.
        QTest::newRow("hostile exact code")
            << QStringList{"code", "--exact", "8413' or '1'='1"} << 1 << ""
            << "";
        QTest::newRow("hostile code 2")
            << QStringList{"code", "'); drop table SYNONYM; --"} << 1 << ""
            << "";
        QTest::newRow("show") << QStringList{"show", "13"} << 0 << "pump laser"
                              << "";
        QTest::newRow("show rtf") << QStringList{"show", "--format", "rtf", "13"} << 0 << "{\\rtf1"
                                  << "";
        // The row checks only that the text of entry 13 still shows under the other rule section.
        QTest::newRow("show other rules")
            << QStringList{"show", "--rules", "ParamSet02", "13"} << 0 << "pump laser"
            << "";
        QTest::newRow("show bad format") << QStringList{"show", "--format", "pdf", "13"} << 2 << ""
                                         << "neither text nor rtf";
        QTest::newRow("show bad rules") << QStringList{"show", "--rules", "Nope", "13"} << 2 << ""
                                        << "no section [Nope]";
        QTest::newRow("show no entry") << QStringList{"show", "999"} << 1 << ""
                                       << "no entry";
        QTest::newRow("show not an id") << QStringList{"show", "abc"} << 2 << ""
                                        << "not an entry id";
        // Synonyms are shown with their kind name in brackets before the code.
        QTest::newRow("entry") << QStringList{"entry", "11"} << 0 << "[UKT] 8413 70 30 00"
                               << "";
        QTest::newRow("entry missing") << QStringList{"entry", "999"} << 1 << ""
                                       << "no entry";
        QTest::newRow("rtf2txt") << QStringList{"rtf2txt", "e.rtf"} << 0 << u"Hello bold wörld"_qs
                                 << "";
        // A file that is not RTF is printed as plain text with status 0.
        QTest::newRow("rtf2txt not rtf, shown as text")
            << QStringList{"rtf2txt", "plain.txt"} << 0 << "not rich text"
            << "";
        QTest::newRow("missing database") << QStringList{"--db", "nowhere.db", "lists"} << 2 << ""
                                          << "database file not found";
        QTest::newRow("not a database") << QStringList{"--db", "garbage.db", "lists"} << 2 << ""
                                        << "cannot read the database";
        // An Access file is refused with a message that points to searchtool-import.
        QTest::newRow("access database") << QStringList{"--db", "access.mdb", "lists"} << 2 << ""
                                         << "searchtool-import";
        QTest::newRow("missing ini") << QStringList{"--ini", "none.ini", "lists"} << 2 << ""
                                     << "settings file not found";
        QTest::newRow("ini without DB_Name")
            << QStringList{"--ini", "noname.ini", "lists"} << 2 << ""
            << "DB_Name is not set";
        // other.ini has no Excluded section, so list 50 is searched without --lists.
        QTest::newRow("--ini: nothing excluded")
            << QStringList{"--ini", "other.ini", "search", "Hidden pump"} << 0 << "* H1"
            << "";
        QTest::newRow("screen missing file") << QStringList{"screen", "none.txt"} << 2 << ""
                                             << "cannot read none.txt";
        // An empty list and a list of commas alone are both refused as usage errors.
        QTest::newRow("--lists empty") << QStringList{"search", "--lists", "", "pump"} << 2 << ""
                                       << "name at least one list id";
        QTest::newRow("--lists commas only")
            << QStringList{"search", "--lists", ",,", "pump"} << 2 << ""
            << "name at least one list id";
        // Endless inputs are refused with a message, not read into memory.
        QTest::newRow("rtf2txt endless") << QStringList{"rtf2txt", "/dev/zero"} << 2 << ""
                                         << "/dev/zero is larger than 256 MiB";
        // The sparse 300 MiB file is refused by its size before anything is read.
        QTest::newRow("rtf2txt too large") << QStringList{"rtf2txt", "huge.rtf"} << 2 << ""
                                           << "huge.rtf is larger than 256 MiB";
        // screen accepts at most 16 MiB, less than rtf2txt.
        QTest::newRow("screen endless") << QStringList{"screen", "/dev/zero"} << 2 << ""
                                        << "/dev/zero is larger than 16 MiB";
    }
    // contains("") is always true, so rows with an empty inOut check nothing on stdout.
    void commands() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, inOut);
        QFETCH(QString, inErr);
        const Run r = cli(args);
        QVERIFY2(r.out.contains(inOut), qPrintable(r.out));
        QVERIFY2(r.err.contains(inErr), qPrintable(r.err));
        if (inErr.isEmpty()) QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.status, status);
    }

    void jsonDocument() {
        // "pump" hits four entries: 13 (its text "pump laser"), 14, 16 and 31; entry 51 is in the
        // excluded list 50.
        const QJsonObject o = json({"search", "pump"});
        QCOMPARE(o["asked"].toObject()["command"].toString(), QString("search"));
        QCOMPARE(o["asked"].toObject()["arguments"].toArray().first().toString(), QString("pump"));
        QVERIFY(o["database"].toString().endsWith("c.db"));
        QVERIFY(!o["time"].toString().isEmpty());
        // The searched lists follow the settings: 50 is left out, and group 60 is listed together
        // with its inner list 61.
        QCOMPARE(o["lists"].toArray(), (QJsonArray{10, 30, 60, 61}));
        QCOMPARE(o["hits"].toInt(), 4);
        const QJsonObject first = o["results"].toArray().first().toObject();
        // The first node is list head 10, shown as context for its hits.
        QCOMPARE(first["entry_id"].toInt(), 10);
        QCOMPARE(first["hit"].toBool(), false);
        QCOMPARE(first["list_id"].toInt(), 10);
        QCOMPARE(first["title"].toString(), u"Перелік"_qs);
        const QJsonObject lists = json({"lists"});
        // lists reports all five heads (10, 30, 50, 60, 61), the excluded one included: index 2 is
        // list 50 marked not visible, and index 3 is group 60.
        QCOMPARE(lists["results"].toArray().size(), 5);
        QCOMPARE(lists["results"].toArray()[3].toObject()["kind"].toString(), QString("group"));
        QCOMPARE(lists["results"].toArray()[2].toObject()["visible"].toBool(), false);
        QCOMPARE(lists["results"].toArray()[0].toObject()["kind"].toString(), QString("list"));
    }

    void showMarksContextAndHits() {
        // The highlighted word is framed by « and »; the entry's own text is "pump laser".
        const Run r = cli({"show", "--highlight", "laser", "13"});
        QCOMPARE(r.status, 0);
        // The entry's own lines have no prefix; its parent's title is context.
        QVERIFY2(r.out.contains(u"\n«laser»"_qs) || r.out.contains(u"pump «laser»"_qs),
                 qPrintable(r.out));
        // The parent's title line starts with "| ", which marks context.
        QVERIFY2(r.out.contains(u"| Лазери"_qs), qPrintable(r.out));
        const QStringList lines = r.out.split(u'\n');
        QVERIFY(lines.contains(u"a) лазерні діоди"_qs));
        const QJsonObject o = json({"show", "--highlight", "laser", "13"});
        // "laser" occurs once in entry 13, in its text; the title's "лазерні" is written in
        // Cyrillic letters.
        QCOMPARE(o["hit_ranges"].toArray().size(), 1);
        QVERIFY(!o["own_ranges"].toArray().isEmpty());
    }

    void screenMixedFile_data() {
        // The same items.txt is run as text, CSV and JSON output and once fed through standard
        // input with "-".
        QTest::addColumn<QString>("format");
        QTest::newRow("text") << "";
        QTest::newRow("csv") << "--csv";
        QTest::newRow("json") << "--json";
        QTest::newRow("stdin") << "-";
    }
    void screenMixedFile() {
        QFETCH(QString, format);
        QStringList args{"screen"};
        QByteArray input;
        if (format == u"-") {
            args << "-";
            QFile f(dir.filePath("items.txt"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // For "-", the file's bytes are passed as the process input instead of a file name.
            input = f.readAll();
        } else {
            if (!format.isEmpty()) args << format;
            args << "items.txt";
        }
        const Run r = cli(args, input);
        QCOMPARE(r.status, 0);
        if (format == u"--json") {
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            const QJsonArray rows = o["results"].toArray();
            QCOMPARE(rows.size(), 5);  // the empty line is no item
            QCOMPARE(rows[0].toObject()["type"].toString(), QString("code"));
            QCOMPARE(rows[0].toObject()["hits"].toInt(), 3);  // 11 (8413 70 30 00), 14, 31
            QCOMPARE(rows[1].toObject()["type"].toString(), QString("text"));
            QCOMPARE(rows[2].toObject()["line"].toInt(), 4);
            QCOMPARE(rows[2].toObject()["hits"].toInt(), 0);
            // Row 3 is the full code 8413 70 30 00, whose first entry is 1A001.
            QCOMPARE(
                rows[3].toObject()["entries"].toArray().first().toObject()["short_code"].toString(),
                QString("1A001"));
            QCOMPARE(rows[4].toObject()["hits"].toInt(), 0);
            QCOMPARE(o["summary"].toObject()["without_hits"].toInt(), 2);
            QCOMPARE(o["summary"].toObject()["empty_lines_skipped"].toInt(), 1);
        } else if (format == u"--csv") {
            // Trimming drops the final line break, so the split gives no empty last row.
            const QStringList rows = r.out.trimmed().split(u'\n');
            QCOMPARE(rows.size(), 6);  // header and five items
            QCOMPARE(rows[0], QString("line,input,type,hits,entries"));
            // The entries column joins id:short code pairs with ";".
            QVERIFY(rows[1].startsWith("1,8413,code,3,11:1A001;14:1A003;31:X1"));
            QCOMPARE(rows[3], QString("4,no such thing,text,0,"));
            // In CSV mode the summary goes to stderr, so stdout holds only the header and the item
            // rows.
            QVERIFY2(r.err.startsWith("5 items, 3 with hits, 2 without"), qPrintable(r.err));
        } else {
            // Plain output names each item's line number and type, and ends with the same summary
            // line.
            QVERIFY(r.out.contains("line 4 (text) no such thing: nothing found"));
            QVERIFY(r.out.contains("line 6 (code) 9999 99: nothing found"));
            QVERIFY(r.out.contains("5 items, 3 with hits, 2 without"));
        }
    }

    void screenNothingFound() {
        // Both lines find nothing, so screen exits with 1 while still printing its summary.
        writeFile("none.txt", "qqqzzz\n0000\n");
        const Run r = cli({"screen", "none.txt"});
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.contains("2 items, 0 with hits"));
    }

    // Nothing the companion does writes the database or the settings.
    void neverWrites() {
        // As the desktop program leaves it: in WAL mode.
        st::db::Database::open(dir.filePath("c.db"));
        // Hashes and the file list are taken after the WAL-mode open, so only the companion runs
        // are measured.
        const QByteArray db = hashOf("c.db"), ini = hashOf("SearchTool.ini");
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        for (const QStringList& args :
             {QStringList{"search", "pump"}, QStringList{"show", "13"}, QStringList{"entry", "11"},
              QStringList{"screen", "items.txt"}, QStringList{"code", "8413"}})
            QVERIFY(cli(args).status == 0);
        QCOMPARE(hashOf("c.db"), db);
        QCOMPARE(hashOf("SearchTool.ini"), ini);
        // The WAL files a reader makes go with it: none is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    }

    // The same entries, order, hits and context as the main window's search.
    void sameAsDesktop_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("full");
        // Each text runs in filtered and in full mode. The texts include the % and _ wildcards,
        // doubled %, blanks only, an umlaut and its plain spelling, and text with no hit.
        for (const char* t : {"pump", "насос%", "%heat%exchanger", "Zürich", "zurich", "   ",
                              "1A00_", "qqqzzz", "%%heat%%", "л%з"}) {
            QTest::newRow(qPrintable(QStringLiteral("filtered %1").arg(QString::fromUtf8(t))))
                << QString::fromUtf8(t) << false;
            QTest::newRow(qPrintable(QStringLiteral("full %1").arg(QString::fromUtf8(t))))
                << QString::fromUtf8(t) << true;
        }
    }
    void sameAsDesktop() {
        QFETCH(QString, text);
        QFETCH(bool, full);
        QStringList args{"search"};
        if (full) args << "--full";
        // The text follows "search" and any --full as the last argument.
        const QJsonObject o = json(args << text);
        const QString desktop = desktopShape([&](st::app::TfrmSearchResults& w) {
            // On the desktop, tab 0 is the full tree and tab 1 the filtered one.
            w.TabControl2->setCurrentIndex(full ? 0 : 1);
            w.Edit1->setText(text);
            w.btSearchClick();
        });
        // Nothing found: the filtered tree holds only the "nothing found" line.
        const bool none = o["hits"].toInt() == 0 && !full;
        // In full mode an empty search still shows the whole tree, so only filtered runs use the
        // "nothing found" shape.
        QCOMPARE(none ? QStringLiteral("-0/0") : shapeOf(o["results"].toArray()), desktop);
    }

    void sameCodeSearchAsDesktop_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("exact");
        QTest::newRow("8413") << "8413" << false;
        QTest::newRow("8413 exact") << "8413" << true;
        QTest::newRow("full code") << "8413 70 30 00" << false;
        // The quotes must be treated as code text by both sides, giving the same result.
        QTest::newRow("hostile") << "84' or ''='" << false;
    }
    void sameCodeSearchAsDesktop() {
        QFETCH(QString, code);
        QFETCH(bool, exact);
        QStringList args{"code"};
        if (exact) args << "--exact";
        const QJsonObject o = json(args << code);
        // exact is passed straight through to the window's code search, as --exact is to the
        // companion.
        const QString desktop =
            desktopShape([&](st::app::TfrmSearchResults& w) { w.ShowUKTSearch(code, exact); });
        // Unlike the text search, a code search with no hit is compared with the "nothing found"
        // line in every row.
        const bool none = o["hits"].toInt() == 0;
        QCOMPARE(none ? QStringLiteral("-0/0") : shapeOf(o["results"].toArray()), desktop);
    }

    // The advanced search: the same tree and caption as the dialog's search.
    void sameAdvancedSearchAsDesktop_data() {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<bool>("anyOf");
        QTest::addColumn<QString>("zones");
        QTest::addColumn<bool>("full");
        // Up to three patterns, matched all together or with --any; an empty first pattern leaves
        // only the second; zones are comma-separated; no pattern at all matches everything.
        QTest::newRow("one pattern") << QStringList{"pump"} << false << "" << false;
        QTest::newRow("three, any") << QStringList{"pump", "valve", "laser"} << true << "" << false;
        QTest::newRow("two, all") << QStringList{"pump", "laser"} << false << "" << false;
        QTest::newRow("second only, full") << QStringList{"", "heat%exch"} << false << "" << true;
        QTest::newRow("titles only") << QStringList{"pump"} << true << "title" << false;
        QTest::newRow("codes only") << QStringList{"8413"} << false << "codes" << false;
        QTest::newRow("text and reasons")
            << QStringList{"рідин"} << false << "text,reasons" << false;
        QTest::newRow("hostile") << QStringList{"' or 1=1 --"} << true << "" << false;
        QTest::newRow("no pattern: everything") << QStringList{} << false << "" << false;
    }
    void sameAdvancedSearchAsDesktop() {
        QFETCH(QStringList, patterns);
        QFETCH(bool, anyOf);
        QFETCH(QString, zones);
        QFETCH(bool, full);
        QStringList args{"advanced"};
        if (anyOf) args << "--any";
        if (full) args << "--full";
        if (!zones.isEmpty()) args << "--zones" << zones;
        // "--" ends the options, so an empty pattern or one starting with "-" is passed as a
        // pattern.
        const QJsonObject o = json(args << "--" << patterns);
        QString caption;
        const QString desktop = desktopShape([&](st::app::TfrmSearchResults& w) {
            // The dialog is parented to the window, so it is destroyed with it at the end of
            // desktopShape.
            auto* d = new st::search::TfrmTreeParam(&w);
            w.setTreeParamDialog(d);
            QLineEdit* boxes[] = {d->txtSearch1, d->txtSearch2, d->txtSearch3};
            // Patterns fill the three boxes in order, so the rows here keep at most three.
            for (int i = 0; i < patterns.size(); ++i) boxes[i]->setText(patterns[i]);
            (anyOf ? d->rbuOR : d->rbuAND)->setChecked(true);
            // Without --zones the dialog's own check boxes are left as they are, matching the
            // companion's default zones.
            if (!zones.isEmpty()) {
                d->chkEccnTitle->setChecked(zones.contains("title"));
                d->chkEccnText->setChecked(zones.contains("text"));
                d->chkSynonReason->setChecked(zones.contains("reasons"));
                d->chkSynonCode->setChecked(zones.contains("codes"));
            }
            w.TabControl2->setCurrentIndex(full ? 0 : 1);
            w.ShowAdvancedSearch();
            // The caption is read from the first history entry once the advanced search has run.
            caption = w.LeftHistory->itemText(0);
        });
        const bool none = o["hits"].toInt() == 0 && !full;
        QCOMPARE(none ? QStringLiteral("-0/0") : shapeOf(o["results"].toArray()), desktop);
        QCOMPARE(o["caption"].toString(), caption);
    }

    void advancedUsage_data() {
        QTest::addColumn<QStringList>("args");
        // Four patterns are more than the three the search takes; "titles" is no zone; "," names
        // no zone.
        QTest::newRow("four patterns") << QStringList{"advanced", "a", "b", "c", "d"};
        QTest::newRow("unknown zone") << QStringList{"advanced", "--zones", "title,titles", "a"};
        QTest::newRow("no zone") << QStringList{"advanced", "--zones", ",", "a"};
    }
    void advancedUsage() {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.status, 2);
        // Usage errors start with the program name and leave stdout empty.
        QVERIFY(r.err.startsWith("searchtool-cli: "));
        QVERIFY(r.out.isEmpty());
    }
    // Pictures: the nearest-ancestor rule and the placeholders of the
    // desktop pages, and one picture drawn by the program's decoders.
    void pictures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QStringList>("titles");
        // Entry 2 owns three pictures; the one with an empty title is listed as "Picture 1".
        QTest::newRow("own") << QStringList{"2"} << 0 << 2 << QString()
                             << QStringList{"Green", "Picture 1", "Odd"};
        // Entry 3 has no pictures, so those of its nearest ancestor, entry 2, are shown, and
        // owner_id says so.
        QTest::newRow("ancestor's")
            << QStringList{"3"} << 0 << 2 << QString() << QStringList{"Green", "Picture 1", "Odd"};
        // Origin 2 keeps only the untitled picture; origin 0 keeps all, including the picture that
        // names no origin.
        QTest::newRow("origin 2") << QStringList{"3", "--origin", "2"} << 0 << 2 << QString()
                                  << QStringList{"Picture 1"};
        QTest::newRow("origin 0 is all") << QStringList{"3", "--origin", "0"} << 0 << 2 << QString()
                                         << QStringList{"Green", "Picture 1", "Odd"};
        // The list head and the bare entry get a placeholder, no pictures and status 1.
        QTest::newRow("list: see subentries")
            << QStringList{"1"} << 1 << 0 << "SeeSubb" << QStringList();
        QTest::newRow("none") << QStringList{"4"} << 1 << 0 << "NoPictures" << QStringList();
    }
    void pictures() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, owner);
        QFETCH(QString, placeholder);
        QFETCH(QStringList, titles);
        // --db pics.db is resolved in the working directory, and --json comes before the command.
        const Run r = cli(QStringList{"--db", "pics.db", "--json", "pictures"} + args);
        QCOMPARE(r.status, status);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o["owner_id"].toInt(), owner);
        QCOMPARE(o["placeholder"].toString(), placeholder);
        QStringList got;
        for (const QJsonValue& v : o["pictures"].toArray()) got << v["title"].toString();
        QCOMPARE(got, titles);
    }
    void picturesErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Entry 99 does not exist, which gives status 1; origin 7 is not among the three origins
        // and "x" is no number, which gives status 2.
        QTest::newRow("no entry") << QStringList{"pictures", "99"} << 1;
        QTest::newRow("unknown origin") << QStringList{"pictures", "2", "--origin", "7"} << 2;
        QTest::newRow("no origin") << QStringList{"pictures", "2", "--origin", "x"} << 2;
        // A picture is written either raw with --raw or decoded with --out; neither or both is a
        // usage error.
        QTest::newRow("no picture") << QStringList{"picture", "99", "--raw", "r.bin"} << 1;
        QTest::newRow("neither") << QStringList{"picture", "1"} << 2;
        QTest::newRow("both") << QStringList{"picture", "1", "--raw", "a", "--out", "b"} << 2;
        // Picture 3 is x.xyz, which no decoder reads, so no odd.png may be created.
        QTest::newRow("undecodable") << QStringList{"picture", "3", "--out", "odd.png"} << 2;
        // The folder no/such/dir does not exist, so the raw copy cannot be written.
        QTest::newRow("unwritable") << QStringList{"picture", "1", "--raw", "no/such/dir/f"} << 2;
    }
    void picturesErrors() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        const Run r = cli(QStringList{"--db", "pics.db"} + args);
        QCOMPARE(r.status, status);
        if (status != 0) QVERIFY(!r.err.isEmpty());
        // odd.png must be absent after every row, not only the undecodable one.
        QVERIFY(!QFile::exists(dir.filePath("odd.png")));
    }
    void printAndSaveUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("inErr");
        // print needs --pdf and save needs --rtf; "codes" is not a page name, and the picture page
        // has no RTF to save.
        QTest::newRow("print without --pdf") << QStringList{"print", "13"} << 2 << "--pdf";
        QTest::newRow("save without --rtf") << QStringList{"save", "13"} << 2 << "--rtf";
        QTest::newRow("unknown page")
            << QStringList{"print", "--pdf", "x.pdf", "--page", "codes", "13"} << 2 << "--page";
        QTest::newRow("the pictures page saves no RTF")
            << QStringList{"save", "--rtf", "x.rtf", "--page", "picture", "13"} << 2 << "picture";
        QTest::newRow("no such entry")
            << QStringList{"print", "--pdf", "x.pdf", "999"} << 1 << "no entry";
        // Entry 13 has no terms, so its terms page has nothing to print.
        QTest::newRow("no terms to print")
            << QStringList{"print", "--pdf", "x.pdf", "--page", "terms", "13"} << 1 << "nothing";
        // plain.txt is a file, so a path below it cannot be created.
        QTest::newRow("a folder that is a file")
            << QStringList{"save", "--rtf", "plain.txt/x.rtf", "13"} << 2 << "plain.txt";
        QTest::newRow("rules without a section")
            << QStringList{"print", "--pdf", "x.pdf", "--rules", "Nowhere", "13"} << 2 << "Nowhere";
    }
    void printAndSaveUsage() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, inErr);
        const Run r = cli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(inErr), qPrintable(r.err));
        // No row may leave a PDF or RTF file behind, even a row that fails late.
        QVERIFY(!QFile::exists(dir.filePath("x.pdf")));
        QVERIFY(!QFile::exists(dir.filePath("x.rtf")));
    }

    // What the detail window prints and saves: the composed text of show,
    // under the print header in the PDF, as it is in the RTF.
    void printAndSaveTheComposedText() {
        const QStringList entry{"--highlight", "laser", "--rules", "ParamSet02", "13"};
        // save prints the full path of the file it wrote.
        Run r = cli(QStringList{"save", "--rtf", "s.rtf"} + entry);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out.trimmed(), dir.filePath("s.rtf"));
        QFile saved(dir.filePath("s.rtf"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        r = cli(QStringList{"show", "--format", "rtf"} + entry);
        QCOMPARE(r.status, 0);
        // The saved bytes read as Latin-1 must equal what show prints as RTF for the same
        // highlight, rules and entry.
        QCOMPARE(QString::fromLatin1(saved.readAll()), r.out);

        // The PDF is printed before the tool check, so printing is tested even where pdftotext is
        // missing.
        r = cli(QStringList{"print", "--pdf", "s.pdf"} + entry);
        QCOMPARE(r.status, 0);
        // pdfinfo is used alongside pdftotext and is only checked for through it.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("pdftotext is not installed");
        QProcess info;
        info.start("pdfinfo", {dir.filePath("s.pdf")});
        QVERIFY(info.waitForFinished(30000));
        // The composed text of entry 13 fits on one page.
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages:\\s+1\\n")));
        QProcess text;
        text.start("pdftotext", {dir.filePath("s.pdf"), "-"});
        QVERIFY(text.waitForFinished(30000));
        // simplified turns line breaks into blanks, so the title and the text can be matched as
        // one run.
        const QString pdf = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        // ", User:" comes from the print header placed above the text.
        QVERIFY2(pdf.contains(", User:"), qPrintable(pdf));
        QVERIFY2(pdf.contains("a) лазерні діоди pump laser"), qPrintable(pdf));
    }

    void pictureFiles() {
        // Picture 1 is decoded and written as PNG with its 6 × 4 size and green pixels.
        Run r = cli({"--db", "pics.db", "picture", "1", "--out", "p1.png"});
        QCOMPARE(r.status, 0);
        const QImage png(dir.filePath("p1.png"));
        QCOMPARE(png.size(), QSize(6, 4));
        QCOMPARE(png.pixelColor(2, 2), QColor(Qt::green));
        // Picture 3 cannot be decoded, yet --raw writes its stored bytes unchanged.
        r = cli({"--db", "pics.db", "picture", "3", "--raw", "p3.xyz"});
        QCOMPARE(r.status, 0);
        QFile raw(dir.filePath("p3.xyz"));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), QByteArray("not a picture"));
    }
};

// desktopShape builds widgets, so this test needs the full application object that QTEST_MAIN
// creates.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
