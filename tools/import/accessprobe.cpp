/*
 * Checks an Access file from its first bytes alone: existence, readability, signature, version
 * byte, the code page hidden in the RC4-covered part of the header, and whether the size is a
 * whole number of pages, at least three of them. ProbeAccessFile fills an AccessHeader step by
 * step and returns at the first problem with ok false and problem set; only a file passing every
 * check comes back with ok true. The helpers decrypt the hidden part and turn the version byte
 * into a readable format name.
 */
#include "tools/import/accessprobe.h"

#include <QFile>
#include <utility>

#include "db/connstring.h"

namespace st::import {
namespace {

// At least 0x15 bytes are needed so that the version byte at 0x14 can be read.
constexpr int kSignatureBytes = 0x15;
// From 0x18 on, Jet keeps the header under RC4 with one fixed key: 126 bytes
// in Jet 3, 128 later. The code page is the 16-bit value at 0x3C.
constexpr int kHiddenStart = 0x18;
// Reading 128 bytes past the hidden start covers both the 126-byte Jet 3 region and the 128-byte
// region of later versions.
constexpr int kHeaderBytes = kHiddenStart + 128;
constexpr int kCodePageAt = 0x3C;

// Standard RC4: a key schedule, then a keystream XORed over data, so the same call both encrypts
// and decrypts; the key must not be empty, since it is indexed modulo its size.
QByteArray rc4(const QByteArray& key, QByteArray data) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] = char(data[n] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return data;
}

// Returns 0 when head is too short for the hidden region; otherwise it returns the little-endian
// 16-bit value at 0x3C - 0x18 = 36 bytes into the decrypted bytes.
int headerCodePage(const QByteArray& head, int version) {
    const int hidden = version == 0 ? 126 : 128;
    if (head.size() < kHiddenStart + hidden) return 0;
    // The region is decrypted from its start because the keystream depends on position; decrypting
    // only the two bytes at 0x3C would yield the wrong values.
    const QByteArray plain = rc4(QByteArray("\xC7\xDA\x39\x6B", 4), head.mid(kHiddenStart, hidden));
    const int at = kCodePageAt - kHiddenStart;
    return static_cast<unsigned char>(plain[at]) | static_cast<unsigned char>(plain[at + 1]) << 8;
}

// Version bytes above 6 get an "unknown version N" name, which ProbeAccessFile also reports as a
// problem.
QString formatName(int version) {
    switch (version) {
        case 0:
            return QStringLiteral("Jet 3 (Access 97)");
        case 1:
            return QStringLiteral("Jet 4 (Access 2000-2003)");
        case 2:
            return QStringLiteral("ACE 12 (Access 2007)");
        case 3:
            return QStringLiteral("ACE 14 (Access 2010)");
        case 4:
            return QStringLiteral("ACE 15 (Access 2013)");
        case 5:
            return QStringLiteral("ACE 16 (Access 2016)");
        case 6:
            return QStringLiteral("ACE 17 (Access 2019)");
        default:
            return QStringLiteral("unknown version %1").arg(version);
    }
}

}  // namespace

AccessHeader ProbeAccessFile(const QString& path) {
    AccessHeader h;
    QFile f(path);
    if (!f.exists()) {
        h.problem = QStringLiteral("no such file");
        return h;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        h.problem = QStringLiteral("cannot read it: %1").arg(f.errorString());
        return h;
    }
    const QByteArray head = f.read(kHeaderBytes);
    // A file whose header is too short to hold the version byte, or that lacks the signature, is
    // rejected before any field is filled.
    if (head.size() < kSignatureBytes || !st::db::LooksLikeAccessFile(path)) {
        h.problem = QStringLiteral(
            "not an Access database (no \"Standard Jet DB\" or "
            "\"Standard ACE DB\" header)");
        return h;
    }
    // Version, format and code page are set before the range check, so even a file of unknown
    // version reports them alongside its problem.
    h.version = static_cast<unsigned char>(head.at(0x14));
    h.format = formatName(h.version);
    h.codePage = headerCodePage(head, h.version);
    if (h.version > 6) {
        h.problem = QStringLiteral("Access format of an unknown version (%1)").arg(h.version);
        return h;
    }
    // Jet 3 pages are 2048 bytes; every later version uses 4096.
    h.pageSize = h.version == 0 ? 2048 : 4096;
    const qint64 size = f.size();
    // Jet writes whole pages; anything else is a cut copy. The first pages
    // (header and catalog) must be there for anything to be read.
    if (size % h.pageSize != 0 || size < 3 * h.pageSize) {
        // E.g. a Jet 4 file of 10000 bytes fails here because 10000 % 4096 != 0, and one of 8192
        // bytes fails as well, because it holds only two pages.
        h.problem = QStringLiteral(
                        "the file is truncated or damaged (%1 bytes is not a whole "
                        "number of %2-byte pages)")
                        .arg(size)
                        .arg(h.pageSize);
        return h;
    }
    h.ok = true;
    return h;
}

}  // namespace st::import
