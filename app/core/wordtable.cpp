/*
 * Parses key=value text resources for word tables and window layouts. The bytes are decoded by
 * decodeText and split into lines after CRLF is folded to LF. WordTable::value and LayoutValue
 * scan in order and stop at the first case-insensitive match, so an earlier duplicate key wins.
 * LoadLayout looks up the LAYOUT resource named after a class in the current ResourceSet.
 */
#include "app/core/wordtable.h"

#include <QStringList>

#include "app/core/resourceset.h"
#include "text/codepage.h"

namespace st::app {
namespace {

QStringList lines(const QByteArray& bytes) {
    QString text = st::text::decodeText(bytes, false);
    // Folding CRLF first keeps a trailing carriage return out of values, which are never trimmed.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n');
}

}  // namespace

WordTable WordTable::parse(const QByteArray& bytes) {
    WordTable t;
    for (const QString& line : lines(bytes)) {
        const qsizetype eq = line.indexOf(u'=');
        // A line with no '=', or one that begins with '=', has no key and is dropped.
        if (eq <= 0) continue;
        t.pairs_.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return t;
}

std::optional<QString> WordTable::value(const QString& key) const {
    for (const auto& [k, v] : pairs_)
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            // A matching but empty value ends the search with nothing, so a later non-empty
            // duplicate of that key is never reached.
            if (v.isEmpty()) return std::nullopt;
            return v;
        }
    return std::nullopt;
}

QList<LayoutText> ParseLayout(const QByteArray& bytes) {
    QList<LayoutText> out;
    for (const QString& line : lines(bytes)) {
        // Lines whose first non-blank character is '#' are skipped, but only in layouts.
        if (line.trimmed().startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString target = line.left(eq).trimmed();
        // The last dot splits the key, so "a.b.Caption" gives object "a.b" and property "Caption".
        // A key with no dot, or with a leading dot, is dropped.
        const qsizetype dot = target.lastIndexOf(u'.');
        if (dot <= 0) continue;
        QString value = line.mid(eq + 1);
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        out.append({target.left(dot), target.mid(dot + 1), value});
    }
    return out;
}

QList<LayoutText> LoadLayout(const QString& className) {
    const auto bytes = ResourceSet::current().find(QStringLiteral("LAYOUT"), className);
    return bytes ? ParseLayout(*bytes) : QList<LayoutText>();
}

QString LayoutValue(const QList<LayoutText>& layout, const QString& object, const QString& property,
                    const QString& def) {
    for (const LayoutText& t : layout)
        if (t.object.compare(object, Qt::CaseInsensitive) == 0 &&
            t.property.compare(property, Qt::CaseInsensitive) == 0)
            return t.value;
    return def;
}

}  // namespace st::app
