#pragma once
#include <QString>
#include <optional>

namespace st::db {
class Database;
}

namespace st::users {

// The outcome of checking a typed login against the expert table.
struct LoginCheck {
    enum Status { Ok, NoSuchLogin, WrongPassword } status = NoSuchLogin;
    QString login;                        // as stored, with its letter case
    int id = 0;                           // expert_id
    std::optional<bool> canEditPictures;  // none when the table lacks the column
};

// Finds the first expert whose login equals `login` ignoring case and checks
// the password (letter case counts). A legacy plain-text password that
// matches is replaced by its hash in a write transaction; when the database
// cannot be written the login still succeeds and the value stays as it was.
LoginCheck CheckLogin(st::db::Database& db, const QString& login, const QString& password);

// Stores a new expert with a hashed password. Throws st::db::DbError with a
// message for the user when the login is taken (ignoring case) or the
// database refuses the write; nothing is stored then.
int AddExpert(st::db::Database& db, const QString& login, const QString& password,
              const QString& name);

}  // namespace st::users
