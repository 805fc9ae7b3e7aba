/*
 * Tests command line parsing and the login hand-over between a launching window and a new
 * instance. The binary doubles as its own helper: main sends --helper-* arguments to helperMain,
 * which parses, queries or serves a login-state socket, so round trips can run across real
 * processes. initTestCase builds a database from the JSON fixture in a temporary folder and makes
 * that folder the working directory. init rewrites the settings file before each test, and the
 * message hook collects any message shown. Start-up tests run the whole program through Program,
 * with ModalAnswerer noting and closing any modal window that appears.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/application.h"
#include "app/core/commandline.h"
#include "app/core/inifile.h"
#include "app/core/loginstate.h"
#include "app/core/settings.h"
#include "app/searchresults.h"
#include "app/startup.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "db/query.h"
#include "detail/detail.h"
#include "search/selector.h"
#include "tests/app/programtesthelp.h"
#include "tools/builder.h"
#include "tree/treev.h"
#include "users/login.h"
#include "users/rights.h"

using namespace st::app;

namespace {

// List 10 refers by its kind 5 to list 30; list 20 is hidden in the settings.
const char* kFixture = R"({"entries": [
  {"kind": "list", "id": 10, "title": "Перелік",
   "synonymKinds": [{"number": 5, "name": "Refs", "inherit": 0, "referList": 30}],
   "children": [
    {"id": 11, "short": "1A001", "title": "Насоси", "synonyms": [{"kind": 5, "text": "x1a; 2b c"}]}]},
  {"kind": "list", "id": 20, "title": "Hidden", "children": [
    {"id": 21, "short": "H1", "title": "Насоси приховані"}]},
  {"kind": "list", "id": 30, "title": "Other", "children": [
    {"id": 31, "short": "x1a", "title": "x1a pumps"},
    {"id": 32, "short": "2bc", "title": "2b c valves"},
    {"id": 33, "short": "X3", "title": "Third"}]}
]})";

// Login answers take the user name and id 7 from here. List_1=20 hides list 20, which the start-up
// search must still show.
const QByteArray kIni = "[Names]\nDB_Name=x.db\nUser=Олена\nPassID=7\n[Excluded]\nList_1=20\n";

// What a parse decided, as one line a child process can print.
QString describe(const CommandLine& cl) {
    // The line is "none" when no login was decided. Otherwise it is anon or user, then pic or
    // nopic, then the name and id, separated by slashes.
    QString login = QStringLiteral("none");
    if (cl.login)
        login = QStringLiteral("%1/%2/%3/%4")
                    .arg(cl.login->isAnonymous ? "anon" : "user")
                    .arg(cl.login->pictureEditing ? "pic" : "nopic")
                    .arg(cl.login->name)
                    .arg(cl.login->id);
    return QStringLiteral("needed=%1 login=%2 text=[%3]")
        .arg(cl.loginNeeded)
        .arg(login)
        .arg(cl.searchText);
}

// Helper modes of this binary, run as the other process of a round trip.
int helperMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // argv[1] holds the mode and the arguments after it are passed on, so the helper sees the same
    // list the program would parse.
    const QStringList args = app.arguments().mid(2);
    const QString mode = app.arguments().at(1);
    if (mode == "--helper-parse") {  // the new instance's parse of its command line
        // Unlike the parsing test, this queries a real socket server for the window number given
        // with -w.
        const CommandLine cl = ParseParamStr(
            args, true, [](qint64 w) { return QueryLoginState(LoginStateServerName(w)); },
            IniFile::current());
        std::printf("%s\n", qPrintable(describe(cl)));
        return 0;
    }
    if (mode == "--helper-ask") {  // one query to a server given by its full name
        std::printf("%d\n", QueryLoginState(args.value(0)));
        return 0;
    }
    // World access lets a process of another user connect, so refusal has to come from the client
    // side.
    if (mode == "--helper-serve") {  // a stranger's server: 44 to whoever asks, until killed
        QLocalServer server;
        server.setSocketOptions(QLocalServer::WorldAccessOption);
        if (!server.listen(args.value(0))) return 1;
        QObject::connect(&server, &QLocalServer::newConnection, [&] {
            QLocalSocket* s = server.nextPendingConnection();
            s->write("44\n");
            s->disconnectFromServer();
        });
        // The flush makes this line reach the parent at once; the parent waits for it to know that
        // listen succeeded.
        std::printf("listening\n");
        std::fflush(stdout);
        return app.exec();
    }
    // Exit code 2 marks an unknown helper mode.
    return 2;
}

// A server in its own thread that answers any request with a fixed reply,
// so that a blocking query in the test's thread can be answered.
class ReplyServer : public QThread {
  public:
    // Removes any leftover socket under the name so that listen in run() can succeed.
    ReplyServer(QString name, QByteArray reply) : name_(std::move(name)), reply_(std::move(reply)) {
        QLocalServer::removeServer(name_);
    }
    // run() checks stop_ after each 20 ms wait for a connection, so the destructor waits at most
    // about that long plus any exchange in progress.
    ~ReplyServer() override {
        stop_ = true;
        wait();
    }
    // Blocks until run() has tried to listen or the thread has ended, then reports whether
    // listening worked.
    bool startListening() {
        start();
        while (!ready_ && isRunning()) QThread::msleep(5);
        return listening_;
    }

  protected:
    void run() override {
        QLocalServer s;
        listening_ = s.listen(name_);
        ready_ = true;
        // Connections are served one at a time: read the request, send the fixed reply,
        // disconnect, delete the socket, then wait for the next.
        while (listening_ && !stop_) {
            if (!s.waitForNewConnection(20)) continue;
            QLocalSocket* c = s.nextPendingConnection();
            c->waitForReadyRead(2000);
            c->readAll();
            c->write(reply_);
            c->waitForBytesWritten(2000);
            c->disconnectFromServer();
            // Waits only if the socket is still connected, because waiting on a closed socket
            // would just time out.
            if (c->state() != QLocalSocket::UnconnectedState) c->waitForDisconnected(2000);
            delete c;
        }
    }

  private:
    QString name_;
    QByteArray reply_;
    std::atomic<bool> ready_{false}, listening_{false}, stop_{false};
};

// Stands in for the login rights. pictureEditing reports whatever the test stores in right.
struct Rights : st::users::LoginRights {
    bool right = false;
    bool pictureEditing() const override { return right; }
    void setPictureEditing(bool on) override { right = on; }
    void ChangeLoginID() override {}
};

// A window number no process has.
constexpr qint64 kNoWindow = 4'000'000'000;

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString oldCwd;
    QStringList messages;

    // Returns SYNONYM_ID from the first row found for the entry, read from the fixture database in
    // the temporary folder.
    int synonymOf(int entry) {
        auto db = st::db::Database::open(dir.filePath("x.db"));
        st::db::Query q(
            db.get(),
            QStringLiteral("select SYNONYM_ID from SYNONYM where ENTRY_ID=%1").arg(entry));
        q.open();
        return q.field(0).toInt();
    }
    // Node data in model order. Head nodes carry negative ids, such as -30 for list 30.
    QStringList treeIds(const TfrmSearchResults* w) {
        QStringList ids;
        const auto* m = w->trView->model();
        for (int i = 0; i < m->count(); ++i) ids << QString::number(m->node(i).data);
        return ids;
    }
    // Runs this binary in a helper mode and returns its printed line.
    QString runHelper(const QStringList& args) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), args);
        // A hung child gives a marker text, so the test fails on the comparison instead of
        // hanging.
        if (!p.waitForFinished(20000)) return QStringLiteral("(hung)");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

  private slots:
    void initTestCase() {
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("x.db"));
        oldCwd = QDir::currentPath();
        // IniFile::current() and the relative x.db both resolve in the temporary folder from here
        // on.
        QDir::setCurrent(dir.path());
        // Messages are collected instead of shown, so tests can check that none appeared.
        SetMessageHook([this](const QString& m) { messages << m; });
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
    void init() {
        messages.clear();
        QFile f(dir.filePath("SearchTool.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kIni);
    }

    void parsing_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("askLogin");
        QTest::addColumn<int>("reply");  // of every window asked
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("mode");  // list mode, expansion, cross-reference
        const QString nothing = "l- e- r0";
        // In these rows the callback returns the reply for every window asked. Traced: 22 gives
        // anonymous, 33 an expert, 44 a picture editor, and 0 or 45 no login. An answered login
        // takes the name and id 7 from the settings file and clears needed. A -u login has id -2,
        // and a later -u replaces an answered -w. -w0 and anything after -t ask nothing, and -t
        // followed by an empty value and then "laser" joins to " laser".
        QTest::newRow("free words")
            << QStringList{"abc", "def"} << true << 0 << "needed=1 login=none text=[abc def]"
            << "" << nothing;
        QTest::newRow("-l empties the text, -l1 picks the first tab")
            << QStringList{"abc", "-l1"} << true << 0 << "needed=1 login=none text=[]"
            << ""
            << "lfirst e- r0";
        QTest::newRow("-l2 keeps the tab")
            << QStringList{"-l2", "abc"} << true << 0 << "needed=1 login=none text=[abc]"
            << ""
            << "lkeep e- r0";
        QTest::newRow("after -t everything is text")
            << QStringList{"-tfoo", "-w123"} << true << 44 << "needed=1 login=none text=[foo -w123]"
            << "" << nothing;
        QTest::newRow("-t empty, then a word")
            << QStringList{"-t", "laser"} << true << 0 << "needed=1 login=none text=[ laser]"
            << "" << nothing;
        QTest::newRow("-u empty is anonymous")
            << QStringList{"-u"} << true << 0 << "needed=1 login=anon/nopic//-2 text=[]"
            << "" << nothing;
        QTest::newRow("-u with a name")
            << QStringList{"-uolena"} << true << 0 << "needed=1 login=user/nopic/olena/-2 text=[]"
            << "" << nothing;
        QTest::newRow("-r0 is none")
            << QStringList{"-r0"} << true << 0 << "needed=1 login=none text=[]"
            << "" << nothing;
        QTest::newRow("-r17 -w0: nothing asked")
            << QStringList{"-r17", "-w0"} << true << 33 << "needed=1 login=none text=[]"
            << ""
            << "l- e- r17";
        QTest::newRow("not numbers count as 0")
            << QStringList{"-rabc", "-w12x"} << true << 33 << "needed=1 login=none text=[]"
            << "" << nothing;
        QTest::newRow("the launcher's example, answered as expert")
            << QStringList{"-l2", "-q1", "-w66318", "-en", "-tlaser%"} << true << 33
            << "needed=0 login=user/nopic/Олена/7 text=[laser%]"
            << "66318"
            << "lkeep eoff r0";
        QTest::newRow("answered anonymous") << QStringList{"-w5", "pump"} << true << 22
                                            << "needed=0 login=anon/nopic/Олена/7 text=[pump]"
                                            << "5" << nothing;
        QTest::newRow("answered picture editor")
            << QStringList{"-w5"} << true << 44 << "needed=0 login=user/pic/Олена/7 text=[]"
            << "5" << nothing;
        QTest::newRow("no answer")
            << QStringList{"-w5", "pump"} << true << 0 << "needed=1 login=none text=[pump]"
            << "5" << nothing;
        QTest::newRow("another reply is none")
            << QStringList{"-w5"} << true << 45 << "needed=1 login=none text=[]"
            << "5" << nothing;
        QTest::newRow("-q is a word until -t")
            << QStringList{"-q4", "pump"} << true << 0 << "needed=1 login=none text=[-q4 pump]"
            << "" << nothing;
        QTest::newRow("options are lower case, two characters")
            << QStringList{"-L1", "-T", "-", "-x"} << true << 0
            << "needed=1 login=none text=[-L1 -T - -x]"
            << "" << nothing;
        QTest::newRow("-e alone is on")
            << QStringList{"-e"} << true << 0 << "needed=1 login=none text=[]"
            << ""
            << "l- eon r0";
        QTest::newRow("-eN is on")
            << QStringList{"-eN"} << true << 0 << "needed=1 login=none text=[]"
            << ""
            << "l- eon r0";
        QTest::newRow("a later -u wins over -w") << QStringList{"-w5", "-ubob"} << true << 44
                                                 << "needed=0 login=user/nopic/bob/-2 text=[]"
                                                 << "5" << nothing;
        QTest::newRow("edition without login")
            << QStringList{"abc"} << false << 0 << "needed=0 login=none text=[abc]"
            << "" << nothing;
    }
    void parsing() {
        QFETCH(QStringList, args);
        QFETCH(bool, askLogin);
        QFETCH(int, reply);
        QFETCH(QString, outcome);
        QFETCH(QString, asked);
        QFETCH(QString, mode);
        QStringList windows;
        const CommandLine cl = ParseParamStr(
            args, askLogin,
            [&](qint64 w) {
                windows << QString::number(w);
                return reply;
            },
            IniFile::current(), QString());
        QCOMPARE(describe(cl), outcome);
        QCOMPARE(windows.join(u','), asked);
        // Encodes the list mode as -, first or keep, the expansion as -, on or off, and the
        // cross-reference number.
        const QString got = QStringLiteral("l%1 e%2 r%3")
                                .arg(!cl.listModeGiven ? "-"
                                     : cl.firstTab     ? "first"
                                                       : "keep")
                                .arg(!cl.expanded   ? "-"
                                     : *cl.expanded ? "on"
                                                    : "off")
                                .arg(cl.crossReference);
        QCOMPARE(got, mode);
    }

    void accessCode_data() {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("granted");
        // Picture editing is granted only when the -u name equals a non-empty access code. With
        // the code empty, no name grants it.
        QTest::newRow("the code") << "-uzz"
                                  << "zz" << true;
        QTest::newRow("another name") << "-uzy"
                                      << "zz" << false;
        QTest::newRow("code off, empty name") << "-u"
                                              << "" << false;
        QTest::newRow("code off, any name") << "-uzz"
                                            << "" << false;
    }
    void accessCode() {
        QFETCH(QString, arg);
        QFETCH(QString, code);
        QFETCH(bool, granted);
        const CommandLine cl = ParseParamStr({arg}, true, {}, IniFile::current(), code);
        QVERIFY(cl.login);
        QCOMPARE(cl.login->pictureEditing, granted);
    }
    void accessCodeIsOffByDefault() {
#ifdef ST_PICTURE_ACCESS_CODE
        QSKIP("this build sets the access code");
#endif
        // Without the build setting, the access code is empty, so no -u name can grant picture
        // editing.
        QVERIFY(kPictureAccessCode.isEmpty());
    }

    void launcherOptions_data() {
        QTest::addColumn<int>("listMode");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("split");
        QTest::addColumn<QString>("searchText");  // as the new instance reads it
        // The options start with a blank. Filtering gives -q1 and no filtering -q4, and expansion
        // gives -ey or -en. SplitOptions groups quoted text and drops the quotes. Traced for
        // leading blanks: "-t  laser" splits into "-t" and "laser", and the parse joins them as "
        // laser".
        QTest::newRow("example") << 2 << true << true << "laser%"
                                 << " -l2 -q1 -w66318 -ey -tlaser%"
                                 << QStringList{"-l2", "-q1", "-w66318", "-ey", "-tlaser%"}
                                 << "laser%";
        QTest::newRow("leading blanks")
            << 1 << false << false << "  laser"
            << " -l1 -q4 -w66318 -en -t  laser"
            << QStringList{"-l1", "-q4", "-w66318", "-en", "-t", "laser"} << " laser";
        QTest::newRow("quotes group and go")
            << 2 << true << true << "\"a  b\" c"
            << " -l2 -q1 -w66318 -ey -t\"a  b\" c"
            << QStringList{"-l2", "-q1", "-w66318", "-ey", "-ta  b", "c"} << "a  b c";
    }
    void launcherOptions() {
        QFETCH(int, listMode);
        QFETCH(bool, filtered);
        QFETCH(bool, expanded);
        QFETCH(QString, text);
        QFETCH(QString, options);
        QFETCH(QStringList, split);
        QFETCH(QString, searchText);
        const QString o = SearchInNewWindowOptions(listMode, filtered, 66318, expanded, text);
        QCOMPARE(o, options);
        QCOMPARE(SplitOptions(o), split);
        QCOMPARE(ParseParamStr(SplitOptions(o), true, {}, IniFile::current()).searchText,
                 searchText);
    }

    // The button hands the user over through the settings file and starts
    // this program with the options of the window's state.
    void launcherStartsTheProgram() {
        TdmMain dm;
        TfrmSearchResults w(noLogin());
        dm.login_name = "Петро";
        dm.login_id = 12;
        QString program, cwd;
        QStringList args;
        int starts = 0;
        // The process start is replaced. Returning false means nothing started, which must restore
        // the cursor and report nothing.
        w.startProcess = [&](const QString& p, const QStringList& a, const QString& d) {
            ++starts;
            program = p;
            args = a;
            cwd = d;
            return false;  // not started: nothing reported, the cursor goes back
        };
        // Text of only blanks must not start anything.
        w.Edit1->setText("   ");
        w.btnSearchNew->click();
        QCOMPARE(starts, 0);
        w.Edit1->setText("laser%");
        // First tab, collapsed tree and the text page are expected to give -l1, -en and -q4, with
        // -w carrying this process's id.
        w.TabControl2->setCurrentIndex(0);
        w.trView->showExpanded = false;
        w.pgcTextPict->setCurrentWidget(w.tshText2);
        w.btnSearchNew->click();
        QCOMPARE(starts, 1);
        QCOMPARE(program, QCoreApplication::applicationFilePath());
        QCOMPARE(cwd, QDir::currentPath());
        const QString window = QString::number(QCoreApplication::applicationPid());
        QCOMPARE(args, (QStringList{"-l1", "-q4", "-w" + window, "-en", "-tlaser%"}));
        // The user and PassID are handed over through the settings file, and the other keys stay
        // untouched.
        const IniFile ini = IniFile::current();
        QCOMPARE(ini.readString(ini::Names, "user"), QString("Петро"));
        QCOMPARE(ini.readInteger(ini::Names, ini::PassID, 0), 12);
        QCOMPARE(ini.readString(ini::Names, ini::DB_Name), QString("x.db"));  // the rest kept
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(messages.isEmpty());
    }

    // Launcher and new instance in two processes: the new one takes over
    // the login state the launcher's window answers.
    void loginStateRoundTrip_data() {
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("anonymous")
            << true << false << "needed=0 login=anon/nopic/Anonymous/-2 text=[laser%]";
        QTest::newRow("expert") << false << false
                                << "needed=0 login=user/nopic/Олена/7 text=[laser%]";
        QTest::newRow("picture editor")
            << false << true << "needed=0 login=user/pic/Олена/7 text=[laser%]";
    }
    void loginStateRoundTrip() {
        QFETCH(bool, anonymous);
        QFETCH(bool, pictures);
        QFETCH(QString, outcome);
        TdmMain dm;
        Rights rights;
        TfrmSearchResults w(noLogin());
        w.setLoginRights(&rights);
        if (anonymous) {
            dm.StartAnonymous();
        } else {
            dm.login_name = "Олена";
            dm.login_id = 7;
        }
        rights.right = pictures;
        QProcess child;
        // The child is this binary in --helper-parse mode. It asks this process's window for the
        // login state over the socket, then prints what it decided.
        w.startProcess = [&](const QString& p, const QStringList& a, const QString& d) {
            child.setWorkingDirectory(d);
            child.start(p, QStringList{"--helper-parse"} + a);
            return child.waitForStarted();
        };
        w.Edit1->setText("laser%");
        w.btnSearchNew->click();
        // The busy cursor stays until the new instance asks for the login state.
        QVERIFY(QGuiApplication::overrideCursor());  // until the new instance asks
        QSignalSpy done(&child, &QProcess::finished);
        // wait() runs the event loop, so this process's login-state server can answer the child.
        QVERIFY(done.wait(20000));  // the launcher keeps handling events meanwhile
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), outcome);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A server that is gone, slow or talking nonsense is no answer.
    void noAnswer_data() {
        // An empty reply means the socket name is left as a plain file with no server behind it.
        QTest::addColumn<QByteArray>("reply");  // empty: the socket is a stale plain file
        QTest::newRow("stale socket file") << QByteArray();
        QTest::newRow("other code") << QByteArray("99\n");
        QTest::newRow("words") << QByteArray("lsExpert\n");
        QTest::newRow("code in a longer line") << QByteArray("22 33\n");
        // 4096 digits with no line end: a reply too long for a line also counts as no answer.
        QTest::newRow("endless line") << QByteArray(4096, '4');
    }
    void noAnswer() {
        QFETCH(QByteArray, reply);
        const QString name = LoginStateServerName(kNoWindow);
        if (reply.isEmpty()) {
            QLocalServer::removeServer(name);
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The stale-file case is checked by parsing in a child, which must end up needing a
            // login.
            QCOMPARE(runHelper({"--helper-parse", QStringLiteral("-w%1").arg(kNoWindow)}),
                     QString("needed=1 login=none text=[]"));
            QFile::remove(name);
            return;
        }
        ReplyServer server(name, reply);
        QVERIFY(server.startListening());
        QCOMPARE(QueryLoginState(name, 2000), int(lsNone));
    }
    void goneAndSlowServers() {
        const QString name = LoginStateServerName(kNoWindow);
        QLocalServer::removeServer(name);
        QCOMPARE(runHelper({"--helper-parse", QStringLiteral("-w%1").arg(kNoWindow), "pump"}),
                 QString("needed=1 login=none text=[pump]"));
        // This server listens but never accepts, because this thread is blocked asking. The 200 ms
        // timeout therefore yields no answer.
        QLocalServer slow;  // listens, never answers: this thread is busy asking
        QVERIFY(slow.listen(name));
        QCOMPARE(QueryLoginState(name, 200), int(lsNone));
        // The same exchange answered for comparison.
        slow.close();
        ReplyServer fine(name, "33\n");
        QVERIFY(fine.startListening());
        QCOMPARE(QueryLoginState(name, 2000), int(lsExpert));
    }

    // The socket is this user's: another user can neither ask nor answer.
    void anotherUserIsShutOut() {
        // Switching the child to uid 65534 and back needs root.
        if (geteuid() != 0) QSKIP("needs root to run a process as another user");
        const uid_t nobody = 65534;
        auto asNobody = [&](QProcess& p) {
            p.setWorkingDirectory(QStringLiteral("/"));
            p.setChildProcessModifier([nobody] {
                // If the switch fails, the child exits with 9, and the exit-code check below
                // catches it.
                if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(9);
            });
        };
        // Asking: the launcher's socket lies in a folder only its user enters.
        LoginStateServer mine([] { return int(lsPictureEditor); });
        QSignalSpy answered(&mine, &LoginStateServer::answered);
        // The asker running as another user gets 0, and answered never fires, so no request
        // reached this server.
        QVERIFY(mine.listen(kNoWindow));
        QProcess asker;
        asNobody(asker);
        asker.start(QCoreApplication::applicationFilePath(),
                    {"--helper-ask", mine.fullServerName()});
        QVERIFY(asker.waitForStarted());
        QSignalSpy done(&asker, &QProcess::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(asker.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(asker.readAllStandardOutput()).trimmed(), QString("0"));
        QCOMPARE(answered.count(), 0);
        // Answering: a server of another user, where this user can reach it,
        // is not believed.
        QTemporaryDir open;
        // The folder is opened to everyone, so the other user's helper can create its socket
        // there.
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0777) == 0);
        const QString name = open.filePath("searchtool-1");
        QProcess server;
        asNobody(server);
        server.start(QCoreApplication::applicationFilePath(), {"--helper-serve", name});
        QVERIFY(server.waitForReadyRead(20000));
        // Reaching that server is possible, but its reply of 44 is not believed, so the result is
        // lsNone.
        QCOMPARE(QueryLoginState(name, 2000), int(lsNone));
        server.kill();
        server.waitForFinished();
    }

    // -r shows the referred list's cross-reference result at once, alone.
    void crossReferenceAtStart() {
        Program p(noLogin());
        ModalAnswerer modal([](QWidget* w) { w->close(); });
        // Entry 11's kind 5 synonym refers to list 30. The result shows list 30's head with
        // entries 31 and 32, but not 33, and only list 30's head is shown.
        const int syid = synonymOf(11);
        QVERIFY(p.start("searchtool", {QStringLiteral("-r%1").arg(syid)}));
        QVERIFY(modal.seen.isEmpty());  // no selector
        QVERIFY(!Flags().showMainForm);
        QVERIFY(p.frmSearchResults->isVisible());
        QVERIFY(p.frmSearchResults->isEnabled());
        QVERIFY(p.frmSearchResults->windowState() & Qt::WindowMaximized);
        QCOMPARE(p.frmSearchResults->Edit1->text(),
                 QString("<<<<Search for Refs referring to 1A001>>>>"));
        QCOMPARE(treeIds(p.frmSearchResults), (QStringList{"-30", "31", "32"}));
        for (const auto& head : p.frmSearchResults->trView->liHeads)
            QCOMPARE(head.fshow, head.rev_id == 30);
        // Pumping events checks that no deferred start later opens the selector.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        QVERIFY(modal.seen.isEmpty());  // and no deferred start after all
        QVERIFY(messages.isEmpty());
    }

    // With the login still due, -r waits for the ordinary start.
    void crossReferenceWithLoginDue() {
        // This default edition asks for a login. Closing the login window makes the start fail,
        // and the database stays closed.
        Program p;
        ModalAnswerer modal([](QWidget* w) { w->close(); });
        modal.answer = [](QWidget* w) { w->close(); };
        QVERIFY(!p.start("searchtool", {"-r17", "-w0"}));
        QCOMPARE(modal.seen, QStringList{"frmLogin"});
        QVERIFY(!p.dmMain->isBaseOpen);
    }

    // Words without the login due: the quick search over every list, the
    // excluded one too, without the selector.
    void searchAtStartShowsEveryList() {
        Program p(noLogin());
        ModalAnswerer modal([](QWidget* w) { w->close(); });
        // The word search shows entry 21 of the excluded list 20. The search text also reaches the
        // selector's edit field.
        QVERIFY(p.start("searchtool", {"-l1", "-en", "Насоси"}));
        QVERIFY(modal.seen.isEmpty());
        QCOMPARE(p.frmSearchResults->limode, 1);
        QCOMPARE(p.frmSearchResults->TabControl2->currentIndex(), 0);
        QVERIFY(!p.frmSearchResults->trView->showExpanded);
        QCOMPARE(p.frmSearchResults->Edit1->text(), QString("Насоси"));
        QCOMPARE(p.frmSelector->ediString->text(), QString("Насоси"));
        const QStringList ids = treeIds(p.frmSearchResults);
        QVERIFY2(ids.contains("11") && ids.contains("21"), qPrintable(ids.join(u' ')));
        QVERIFY(p.frmSearchResults->windowTitle().endsWith(u"Насоси"));
    }

    // The new instance of the launcher's example, in this process, with the
    // launcher's answer coming from another thread.
    void launchedInstanceTakesTheUserOver() {
        // The ReplyServer plays the launcher and answers 44. The start takes over id 7 from the
        // settings and turns picture editing on without asking for a login.
        const QString name = LoginStateServerName(kNoWindow);
        ReplyServer launcher(name, "44\n");
        QVERIFY(launcher.startListening());
        Program p;  // the login is asked in this edition
        ModalAnswerer modal([](QWidget* w) { w->close(); });
        QVERIFY(p.start("searchtool",
                        {"-l2", "-q1", QStringLiteral("-w%1").arg(kNoWindow), "-en", "-tНасос%"}));
        QVERIFY(modal.seen.isEmpty());  // no login window, no selector
        QVERIFY(!p.dmMain->is_Anonymous);
        QCOMPARE(p.dmMain->login_id, 7);
        QVERIFY(p.frmDetail->showPicEdit);
        QCOMPARE(p.frmSearchResults->limode, 2);
        QVERIFY(!p.frmSearchResults->trView->showExpanded);
        const QStringList ids = treeIds(p.frmSearchResults);
        QVERIFY2(ids.contains("11") && ids.contains("21"), qPrintable(ids.join(u' ')));
        QVERIFY(p.frmSearchResults->windowState() & Qt::WindowMaximized);
    }
};

int main(int argc, char** argv) {
    // Helper modes run before any full Application is created. Every other run executes the tests.
    if (argc > 1 && QByteArray(argv[1]).startsWith("--helper-")) return helperMain(argc, argv);
    st::app::Application app(argc, argv);
    TestCommandLine t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_commandline.moc"
