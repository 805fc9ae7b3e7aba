/*
 * Looks up expert accounts, checks logins and adds new experts. FindExpert reads all rows in rowid
 * order and compares logins in Qt, ignoring case. It reads the optional edit-pictures right only
 * when the column exists. CheckLogin verifies the password and, for a legacy plain-text match,
 * tries to store the hash without letting a failed write block the login. AddExpert checks for a
 * taken login and inserts inside one transaction.
 */
#include "users/experts.h"

#include <QDebug>

#include "db/database.h"
#include "users/passwords.h"

namespace st::users {

using st::db::Database;
using st::db::DbError;
using st::db::Statement;
using st::db::Transaction;

namespace {

// canEdit stays empty when the column is missing or holds NULL.
struct ExpertRow {
    int id = 0;
    QString login, pwd;
    std::optional<bool> canEdit;
};

// Expert logins compared as the login window compares them: the whole text,
// letter case ignored.
std::optional<ExpertRow> FindExpert(Database& db, const QString& login) {
    // Asking for the column first lets tables without it still be read.
    const bool hasRight =
        db.hasColumn(QStringLiteral("expert"), QStringLiteral("can_Edit_Pictures"));
    Statement s(
        db.handle(),
        QStringLiteral("select expert_id, expert_login, expert_pwd%1 from expert order by rowid")
            .arg(hasRight ? QStringLiteral(", can_Edit_Pictures") : QString()));
    while (s.step()) {
        // The first row in rowid order whose login matches wins.
        if (s.textValue(1).compare(login, Qt::CaseInsensitive) != 0) continue;
        ExpertRow r{s.intValue(0), s.textValue(1), s.textValue(2), std::nullopt};
        if (hasRight) {
            const QVariant v = s.value(3);
            if (!v.isNull()) r.canEdit = v.toInt() != 0;
        }
        return r;
    }
    return std::nullopt;
}

void UpgradeLegacyPassword(Database& db, int id, const QString& plain) {
    try {
        const QString hash = HashPassword(plain);
        Transaction t(db);
        Statement u(db.handle(), QStringLiteral("update expert set expert_pwd=? where expert_id=? "
                                                "and expert_pwd=?"));
        u.bind(1, hash);
        u.bind(2, id);
        u.bind(3, plain);
        u.step();
        t.commit();
    } catch (const std::exception& e) {
        // Failures are only logged, and the login goes on.
        qWarning("The password of expert %d stays as stored: %s", id, e.what());
    }
}

}  // namespace

LoginCheck CheckLogin(Database& db, const QString& login, const QString& password) {
    LoginCheck out;
    const std::optional<ExpertRow> row = FindExpert(db, login);
    // No row keeps the default NoSuchLogin.
    if (!row) return out;
    const PasswordMatch m = VerifyPassword(row->pwd, password);
    if (m == PasswordMatch::No) {
        out.status = LoginCheck::WrongPassword;
        return out;
    }
    if (m == PasswordMatch::LegacyPlain) UpgradeLegacyPassword(db, row->id, password);
    out.status = LoginCheck::Ok;
    out.login = row->login;
    out.id = row->id;
    out.canEditPictures = row->canEdit;
    return out;
}

int AddExpert(Database& db, const QString& login, const QString& password, const QString& name) {
    // Hashing happens before the transaction begins.
    const QString hash = HashPassword(password);
    Transaction t(db);
    // The check runs inside the same transaction as the insert. Throwing before commit leaves
    // nothing stored.
    if (FindExpert(db, login))
        throw DbError(QStringLiteral("An expert with the login \"%1\" exists already.").arg(login));
    const int id = int(st::db::NextKey(db, QStringLiteral("expert"), QStringLiteral("expert_id")));
    Statement s(db.handle(), QStringLiteral("insert into expert (expert_id, expert_login, "
                                            "expert_pwd, expert_name) values (?,?,?,?)"));
    s.bind(1, id);
    s.bind(2, login);
    s.bind(3, hash);
    s.bind(4, name);
    s.step();
    t.commit();
    return id;
}

}  // namespace st::users
