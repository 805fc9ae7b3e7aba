/*
 * Drives the login dialog, the expert-edit dialog and the data module through a real database
 * built once from the JSON fixture. `start` copies that fixture into a new numbered folder, writes
 * a settings file naming it, and makes that folder the current directory before creating the data
 * module. Messages go through a hook into `messages`, which `init` empties before each test.
 * FakeRights records the picture-editing right and counts login-change notifications.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/core/inifile.h"
#include "app/ui/datamodule.h"
#include "app/ui/messages.h"
#include "db/database.h"
#include "tools/builder.h"
#include "users/expertedit.h"
#include "users/login.h"
#include "users/rights.h"

using namespace st::app;
using namespace st::users;

namespace {

// Olena has the picture-editing right and ivan does not; the single list entry with one child is
// enough for the database to open.
const char* kFixture = R"({
  "experts": [ {"id": 1, "login": "Olena", "password": "Secret1", "name": "Olena K.", "canEditPictures": true},
               {"id": 2, "login": "ivan", "password": "pw", "name": "Ivan"} ],
  "entries": [ {"kind": "list", "id": 10, "title": "List", "children": [ {"id": 11, "title": "Entry"} ]} ]
})";

// `changes` counts ChangeLoginID calls, so tests can check how often a successful login notified
// the rights holder.
struct FakeRights : LoginRights {
    bool right = false;
    int changes = 0;
    bool pictureEditing() const override { return right; }
    void setPictureEditing(bool on) override { right = on; }
    void ChangeLoginID() override { ++changes; }
};

// Registered as the mailto handler, it records the clicked link instead of letting the desktop
// open a mail program.
class MailCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace

class TestLogin : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // `start` changes the current directory, so the original is saved here and restored after the
    // last test.
    QString oldCwd;
    QStringList messages;
    int serial = 0;

    // A fresh folder with its database and settings; the data module over it.
    std::unique_ptr<TdmMain> start(const QString& extraSql = {}) {
        // Each call gets its own folder, so the database and settings changes of one test never
        // reach the next.
        const QString sub = dir.filePath(QString::number(++serial));
        QDir().mkpath(sub);
        QFile::copy(dir.filePath("fixture.db"), sub + "/m.db");
        // The extra SQL changes only this copy, and the temporary connection closes before the
        // data module opens the file.
        if (!extraSql.isEmpty()) st::db::Database::open(sub + "/m.db")->exec(extraSql);
        QFile ini(sub + "/SearchTool.ini");
        // Returns null when the settings file cannot be created.
        if (!ini.open(QIODevice::WriteOnly)) return nullptr;
        ini.write("[Names]\nDB_Name=m.db\n");
        ini.close();
        // The directory is switched first so that the data module created next reads this folder's
        // settings and database.
        QDir::setCurrent(sub);
        return std::make_unique<TdmMain>();
    }
    // Only fills the fields; each test decides whether to call get_login or click the button.
    void type(TfrmLogin& w, const QString& login, const QString& pwd) {
        w.txtLogin->setText(login);
        w.txtPwd->setText(pwd);
    }

  private slots:
    void initTestCase() {
        oldCwd = QDir::currentPath();
        st::tools::BuildDatabaseFromText(kFixture, dir.filePath("fixture.db"));
        // Messages are collected as text instead of being shown, so tests can compare them
        // exactly.
        SetMessageHook([this](const QString& m) { messages << m; });
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
    void init() { messages.clear(); }

    void editions_data() {
        QTest::addColumn<bool>("expert");
        QTest::newRow("public") << false;
        QTest::newRow("expert") << true;
    }
    void editions() {
        QFETCH(bool, expert);
        auto dm = start();
        TfrmLogin w(expert ? kExpertEdition : kPublicEdition);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The public edition hides every login field and button, while the expert edition shows
        // them all.
        for (QWidget* f : std::initializer_list<QWidget*>{w.lblLogin, w.lblPassword, w.txtLogin,
                                                          w.txtPwd, w.btnLogin, w.btnCancel})
            QCOMPARE(f->isVisible(), expert);
        QVERIFY(w.btnAnonymous->isVisible());
        QVERIFY(w.lblProgName->isVisible());
        // The wrapped program name is shown whole, not cut at top and bottom.
        QVERIFY2(w.lblProgName->height() >= w.lblProgName->heightForWidth(w.lblProgName->width()),
                 qPrintable(QString::number(w.lblProgName->height())));
        QVERIFY(w.Image1->isVisible());
        QCOMPARE(w.windowTitle(), dm->prgName);
        QCOMPARE(w.btnAnonymous->text(), dm->prgName);
        if (expert) {
            // The anonymous start shares Cancel's row and ends before it.
            QCOMPARE(w.btnAnonymous->geometry().center().y(), w.btnCancel->geometry().center().y());
            QVERIFY(w.btnAnonymous->geometry().right() < w.btnCancel->geometry().left());
            QVERIFY(w.btnLogin->isDefault());
            QCOMPARE(w.txtPwd->echoMode(), QLineEdit::Password);
        } else {
            // In the public edition the anonymous button is the main control, wider than three
            // quarters of the window (with a width of 400, more than 300).
            QVERIFY(w.btnAnonymous->width() > w.width() * 3 / 4);
        }
    }

    void emptyFieldsAskToType_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("pwd");
        QTest::newRow("no login") << ""
                                  << "Secret1";
        QTest::newRow("no password") << "Olena"
                                     << "";
    }
    void emptyFieldsAskToType() {
        QFETCH(QString, login);
        QFETCH(QString, pwd);
        auto dm = start();
        TfrmLogin w(kExpertEdition);
        type(w, login, pwd);
        // With either field empty, get_login refuses before touching the database, which stays
        // closed.
        QVERIFY(!w.get_login());
        QCOMPARE(messages, QStringList{"Type a login name && password"});
        QVERIFY(!dm->isBaseOpen);  // nothing was checked
    }

    void loginSucceedsAndIsRemembered() {
        auto dm = start();
        FakeRights rights;
        TfrmLogin w(kExpertEdition);
        w.setRights(&rights);
        type(w, "OLENA", "Secret1");
        w.btnLoginClick();
        QCOMPARE(w.result(), int(TfrmLogin::resultOk));
        QVERIFY(messages.isEmpty());
        // The data module keeps the login as stored (Olena), not as typed (OLENA).
        QCOMPARE(dm->login_name, QString("Olena"));
        QCOMPARE(dm->login_id, 1);
        QVERIFY(!dm->is_Anonymous);
        QVERIFY(rights.right);
        // The right comes from the database row, and the holder is notified exactly once.
        QCOMPARE(rights.changes, 1);
        QCOMPARE(IniFile::current().readString("Names", "login_name"), QString("Olena"));

        // The next start takes the remembered login over, still anonymous.
        dm.reset();
        // The new data module reads the same settings file, since the current directory is
        // unchanged.
        auto next = std::make_unique<TdmMain>();
        next->StartAnonymous();
        next->OpenBases();
        QCOMPARE(next->login_name, QString("Olena"));
        // The remembered name is filled in, but the start stays anonymous until a password is
        // checked.
        QVERIFY(next->is_Anonymous);
    }

    void refusedLogins_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("pwd");
        QTest::newRow("password case") << "Olena"
                                       << "secret1";
        QTest::newRow("unknown") << "petro"
                                 << "x";
        QTest::newRow("10 000 characters") << QString(10000, u'a') << "x";
        QTest::newRow("quotes") << "' or ''='"
                                << "' or ''='";
    }
    void refusedLogins() {
        QFETCH(QString, login);
        QFETCH(QString, pwd);
        auto dm = start();
        FakeRights rights;
        TfrmLogin w(kExpertEdition);
        w.setRights(&rights);
        type(w, login, pwd);
        w.btnLoginClick();
        // Every refusal gives the same message, whether the login is unknown or the password is
        // wrong.
        QCOMPARE(messages, QStringList{"It is not correct password"});
        // The password field is cleared and the login kept, so the user can retype just the
        // password.
        QVERIFY(w.txtPwd->text().isEmpty());
        QCOMPARE(w.txtLogin->text(), login);
        QVERIFY(!rights.right);
        QCOMPARE(rights.changes, 0);
        // A refused login must not be remembered in the settings.
        QVERIFY(!IniFile::current().hasKey("Names", "login_name"));
    }

    void legacyPasswordLogsInAndIsHashed() {
        // Gives ivan a plain-text password, the form that older databases hold.
        auto dm = start("update expert set expert_pwd='Plain1' where expert_id=2");
        TfrmLogin w(kExpertEdition);
        // "Ivan" differs in case from the stored "ivan", so this also checks the case-insensitive
        // lookup.
        type(w, "Ivan", "Plain1");
        QVERIFY(w.get_login());
        st::db::Statement s(dm->connection()->handle(),
                            "select expert_pwd from expert where expert_id=2");
        QVERIFY(s.step());
        QVERIFY(s.textValue(0).startsWith("$argon2id$"));
        // The second login now checks against the upgraded hash.
        type(w, "ivan", "Plain1");
        QVERIFY(w.get_login());
    }

    void tableWithoutTheRightLogsIn() {
        // Copies the table without its picture column, so the right cannot be read from the
        // database.
        auto dm = start(
            "create table e2 as select expert_id, expert_login, expert_pwd, expert_name from "
            "expert;"
            "drop table expert; alter table e2 rename to expert");
        FakeRights rights;
        rights.right = true;  // granted before, e.g. from the command line
        TfrmLogin w(kExpertEdition);
        w.setRights(&rights);
        type(w, "ivan", "pw");
        QVERIFY(w.get_login());
        QVERIFY(messages.isEmpty());
        QVERIFY(rights.right);  // left as it was
        // The login still notifies the rights holder once, even though the right itself is not
        // changed.
        QCOMPARE(rights.changes, 1);
    }

    void anonymousKeepsTheRight() {
        auto dm = start();
        FakeRights rights;
        rights.right = true;
        TfrmLogin w(kExpertEdition);
        w.setRights(&rights);
        w.btnAnonymousClick();
        QCOMPARE(w.result(), int(TfrmLogin::resultOk));
        QVERIFY(dm->is_Anonymous);
        // An anonymous start sets login id -2 and leaves the existing right in place.
        QCOMPARE(dm->login_id, -2);
        QVERIFY(rights.right);
    }

    // An unknown login, typed by a user with the picture-editing right,
    // opens the expert dialog; the new account then logs in.
    void newExpertFromTheLogin() {
        auto dm = start();
        FakeRights rights;
        rights.right = true;
        TfrmLogin w(kExpertEdition);
        TfrmExpertEdit e;
        w.setRights(&rights);
        w.setExpertDialog(&e);
        type(w, "Petro", "New pw");
        QStringList steps;
        // The zero timer runs only once the expert dialog's own event loop is running, and it
        // drives the dialog from inside that loop.
        QTimer::singleShot(0, this, [&] {
            steps << e.txtLogin->text() << e.txtPwd->text();
            // The dialog starts with the typed login and password filled in and the name field
            // focused.
            steps << (e.focusWidget() == e.txtName ? "name focused" : "other focus");
            e.btnOk->click();  // no name yet
            steps << messages.value(0);
            e.txtName->setText("Petro P.");
            // A missing password is checked after the name, so each OK click here brings exactly
            // one new message.
            e.txtPwd->clear();
            e.btnOk->click();
            steps << messages.value(1);
            e.txtPwd->setText("New pw");
            e.btnOk->click();
        });
        // Creating the account does not log in; the second get_login checks the new row.
        QVERIFY(!w.get_login());  // the user logs in with the new account next
        QCOMPARE(steps, (QStringList{"Petro", "New pw", "name focused", "You must enter Your name",
                                     "You must enter Your password"}));
        QCOMPARE(e.result(), int(TfrmExpertEdit::resultOk));
        QVERIFY(e.txtLogin->isReadOnly());
        QVERIFY(w.get_login());
        QCOMPARE(dm->login_name, QString("Petro"));
        // The successful login adds no message to the two validation ones.
        QCOMPARE(messages.size(), 2);
    }

    void duplicateExpertIsRefused() {
        auto dm = start();
        // The dialog writes through the data module's connection, so the bases are opened first.
        dm->OpenBases();
        TfrmExpertEdit e;
        e.txtLogin->setText("OLENA");
        e.txtPwd->setText("x");
        e.txtName->setText("Someone");
        e.btnOkClick();
        QCOMPARE(messages.size(), 1);
        // The refusal message names the login as typed.
        QVERIFY(messages[0].contains("OLENA"));
        QVERIFY(e.result() != int(TfrmExpertEdit::resultOk));
        st::db::Statement s(dm->connection()->handle(), "select count(*) from expert");
        s.step();
        QCOMPARE(s.intValue(0), 2);
    }

    void contactMailLink() {
        auto dm = start();
        TfrmUpdatePath d;
        MailCatcher catcher;
        // The slot name given here must match MailCatcher's open slot, or the click is not caught.
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(d.lblUpdatePath, Qt::LeftButton);
        // Unregistered right after the click, so no other test uses the catcher.
        QDesktopServices::unsetUrlHandler("mailto");
        QCOMPARE(catcher.urls.size(), 1);
        const QUrl u = catcher.urls[0];
        QCOMPARE(u.scheme(), QString("mailto"));
        // The mail address in the URL is the label's own text.
        QCOMPARE(u.path(), d.lblUpdatePath->text());
        // The message details carry the program name followed by " support".
        QVERIFY(u.query(QUrl::FullyDecoded).contains(dm->prgName + " support"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
