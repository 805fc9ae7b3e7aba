#pragma once
#include <QString>

namespace st::users {

// Passwords are stored as Argon2id hashes in the standard "$argon2id$..."
// string form. Older databases hold plain text; such a value is compared as
// typed and replaced by its hash after the first successful login.
QString HashPassword(const QString& password);
bool IsPasswordHash(const QString& stored);

enum class PasswordMatch { No, Hash, LegacyPlain };
// Compares a typed password with a stored value; letter case counts.
PasswordMatch VerifyPassword(const QString& stored, const QString& typed);

}  // namespace st::users
