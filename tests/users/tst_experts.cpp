/*
 * Checks password hashing and the expert-table login and account functions against small SQLite
 * files built fresh for each test. `legacy` creates a numbered database in the temporary folder
 * and fills it with plain-text passwords. It can also rebuild the expert table without its fifth
 * column. The two helpers read rows back directly, so each test can check what a call wrote or
 * left alone.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/database.h"
#include "db/schema.h"
#include "users/experts.h"
#include "users/passwords.h"

using namespace st::users;
using st::db::Database;
using st::db::Statement;

namespace {

QString StoredPassword(Database& db, int id) {
    Statement s(db.handle(), QStringLiteral("select expert_pwd from expert where expert_id=?"));
    s.bind(1, id);
    return s.step() ? s.textValue(0) : QStringLiteral("<none>");
}

int ExpertCount(Database& db) {
    Statement s(db.handle(), QStringLiteral("select count(*) from expert"));
    s.step();
    return s.intValue(0);
}

}  // namespace

class TestExperts : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    int serial = 0;

    // A database with legacy plain-text passwords, as older files hold them.
    std::unique_ptr<Database> legacy(bool withRight = true) {
        // The serial number gives each call its own file (e1.db, e2.db, …), so no test sees
        // another test's rows or upgraded hashes.
        const QString path = dir.filePath(QStringLiteral("e%1.db").arg(++serial));
        auto db = Database::create(path);
        if (!withRight) {
            // Rebuilds the table with four columns only, to exercise databases that predate the
            // picture-editing column.
            db->exec("drop table expert");
            db->exec(
                "create table expert (expert_id integer primary key, expert_login text, "
                "expert_pwd text, expert_name text)");
            db->exec("insert into expert values (1, 'Olena', 'Secret1', 'Olena K.')");
        } else {
            // The fifth value fills the column that CheckLogin reports as canEditPictures: 1 here,
            // 0 for ivan.
            db->exec("insert into expert values (1, 'Olena', 'Secret1', 'Olena K.', 1)");
            // The doubled quote is SQL escaping, so ivan's stored password is pw'"; -- with quote
            // and comment characters kept literally.
            db->exec("insert into expert values (2, 'ivan', 'pw''\"; --', 'Ivan', 0)");
        }
        return db;
    }

  private slots:
    void hashForm() {
        const QString h = HashPassword("Secret1");
        QVERIFY(h.startsWith("$argon2id$"));
        QVERIFY(IsPasswordHash(h));
        // Two hashes of the same password differ, which shows each hash carries its own random
        // salt.
        QVERIFY(HashPassword("Secret1") != h);  // salted
        QCOMPARE(VerifyPassword(h, "Secret1"), PasswordMatch::Hash);
        QCOMPARE(VerifyPassword(h, "secret1"), PasswordMatch::No);
        QCOMPARE(VerifyPassword(h, ""), PasswordMatch::No);
        // A stored value without the hash prefix is compared as plain text, exactly and
        // case-sensitively.
        QCOMPARE(VerifyPassword("Secret1", "Secret1"), PasswordMatch::LegacyPlain);
        QCOMPARE(VerifyPassword("Secret1", "SECRET1"), PasswordMatch::No);
        // A value that starts like a hash but cannot be parsed is refused rather than compared as
        // plain text.
        QCOMPARE(VerifyPassword("$argon2id$broken", "x"), PasswordMatch::No);
        QCOMPARE(VerifyPassword(u"Пароль"_qs, u"Пароль"_qs), PasswordMatch::LegacyPlain);
        QCOMPARE(VerifyPassword(HashPassword(u"Пароль"_qs), u"Пароль"_qs), PasswordMatch::Hash);
    }

    void legacyPasswordIsHashedAtLogin() {
        auto db = legacy();
        // The login lookup ignores letter case, while the password must match exactly.
        LoginCheck c = CheckLogin(*db, "OLENA", "Secret1");
        QCOMPARE(c.status, LoginCheck::Ok);
        QCOMPARE(c.login, QString("Olena"));  // the stored letter case
        QCOMPARE(c.id, 1);
        QCOMPARE(c.canEditPictures, std::optional<bool>(true));
        const QString stored = StoredPassword(*db, 1);
        QVERIFY2(stored.startsWith("$argon2id$"), qPrintable(stored));
        // The same password against the hash; another expert is untouched.
        QCOMPARE(CheckLogin(*db, "olena", "Secret1").status, LoginCheck::Ok);
        // A login against an existing hash leaves the stored value as it is.
        QCOMPARE(StoredPassword(*db, 1), stored);
        // The upgrade rewrites only the row that logged in.
        QCOMPARE(StoredPassword(*db, 2), QString("pw'\"; --"));
        QCOMPARE(CheckLogin(*db, "ivan", "pw'\"; --").status, LoginCheck::Ok);
    }

    void refused_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("password case") << "Olena"
                                       << "secret1" << int(LoginCheck::WrongPassword);
        QTest::newRow("empty password") << "Olena"
                                        << "" << int(LoginCheck::WrongPassword);
        QTest::newRow("unknown") << "petro"
                                 << "Secret1" << int(LoginCheck::NoSuchLogin);
        // An overlong login must simply match nothing.
        QTest::newRow("10 000 characters")
            << QString(10000, u'x') << "p" << int(LoginCheck::NoSuchLogin);
        QTest::newRow("or 1=1") << "' or '1'='1"
                                << "' or '1'='1" << int(LoginCheck::NoSuchLogin);
        // "%" and "Olen" fail, which shows the lookup is an exact match rather than a LIKE pattern
        // or prefix search.
        QTest::newRow("like pattern") << "%"
                                      << "Secret1" << int(LoginCheck::NoSuchLogin);
        QTest::newRow("prefix") << "Olen"
                                << "Secret1" << int(LoginCheck::NoSuchLogin);
    }
    void refused() {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(int, status);
        auto db = legacy();
        QCOMPARE(int(CheckLogin(*db, login, password).status), status);
        // A refused check must not upgrade or rewrite the legacy password.
        QCOMPARE(StoredPassword(*db, 1), QString("Secret1"));  // nothing changed
        QCOMPARE(ExpertCount(*db), 2);
    }

    void tableWithoutTheRight() {
        auto db = legacy(false);
        const LoginCheck c = CheckLogin(*db, "olena", "Secret1");
        QCOMPARE(c.status, LoginCheck::Ok);
        // With no picture column, the right is left unset rather than reported as false.
        QVERIFY(!c.canEditPictures.has_value());
    }

    void readOnlyDatabaseStillLogsIn() {
        auto db = legacy();
        const QString path = db->path();
        db.reset();
        auto ro = Database::openReadOnly(path);
        QCOMPARE(CheckLogin(*ro, "Olena", "Secret1").status, LoginCheck::Ok);
        // On a read-only file the login still succeeds, but the plain password stays stored
        // because the upgrade cannot be written.
        QCOMPARE(StoredPassword(*ro, 1), QString("Secret1"));
    }

    void newExpertIsHashed() {
        auto db = legacy();
        const int id = AddExpert(*db, "Petro", u"Пароль 1"_qs, "Petro P.");
        // The id follows the two fixture rows.
        QCOMPARE(id, 3);
        QVERIFY(StoredPassword(*db, id).startsWith("$argon2id$"));
        const LoginCheck c = CheckLogin(*db, "petro", u"Пароль 1"_qs);
        QCOMPARE(c.status, LoginCheck::Ok);
        QCOMPARE(c.canEditPictures, std::optional<bool>(false));  // the table's default
    }

    void duplicateLoginStoresNothing() {
        auto db = legacy();
        // Logins are unique regardless of letter case; the refusal comes as a DbError and no row
        // is added.
        QVERIFY_THROWS_EXCEPTION(st::db::DbError, AddExpert(*db, "OLENA", "x", "Other"));
        QCOMPARE(ExpertCount(*db), 2);
        QCOMPARE(CheckLogin(*db, "Olena", "Secret1").id, 1);
    }

    void readOnlyRefusesNewExpert() {
        auto db = legacy();
        const QString path = db->path();
        db.reset();
        auto ro = Database::openReadOnly(path);
        QVERIFY_THROWS_EXCEPTION(st::db::DbError, AddExpert(*ro, "new", "x", "New"));
        QCOMPARE(ExpertCount(*ro), 2);
    }
};

QTEST_MAIN(TestExperts)
#include "tst_experts.moc"
