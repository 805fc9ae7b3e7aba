/*
 * Wraps libsodium's password-hash string functions. HashPassword produces a self-describing hash
 * string with the interactive cost limits. VerifyPassword checks a typed password against either
 * such a string or a legacy plain value, and reports which case matched. The library is
 * initialised lazily, once, before either function is used.
 */
#include "users/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace st::users {

namespace {

void InitSodium() {
    // The static runs sodium_init only on the first call. It returns 1 when already initialised,
    // hence the >= 0 test, and a failure is remembered so that every later call throws.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("the password library could not start");
}

const QString kArgonPrefix = QStringLiteral("$argon2id$");

}  // namespace

QString HashPassword(const QString& password) {
    InitSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    // The output is a NUL-terminated ASCII string, so Latin-1 conversion keeps it unchanged.
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(kArgonPrefix);
}

PasswordMatch VerifyPassword(const QString& stored, const QString& typed) {
    if (!IsPasswordHash(stored))
        return stored == typed ? PasswordMatch::LegacyPlain : PasswordMatch::No;
    InitSodium();
    const QByteArray hash = stored.toLatin1();
    // A string that cannot fit the STRBYTES buffer along with its terminating NUL counts as a
    // mismatch and is never passed to libsodium.
    if (hash.size() >= crypto_pwhash_STRBYTES) return PasswordMatch::No;
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), quint64(utf8.size())) == 0
               ? PasswordMatch::Hash
               : PasswordMatch::No;
}

}  // namespace st::users
