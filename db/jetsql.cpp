/*
 * Rewrites Jet-dialect SQL into SQLite SQL through a token list. tokenize splits the text into
 * spaces, literals, names, numbers, parameters, operators and single characters; it normalises
 * literals to single quotes and '&' to '||'. TranslateJet can then turn LIKE tests on four search
 * columns into st_lc calls. It wraps each concatenated operand that may be NULL in ifnull(...,''),
 * and appends COLLATE UNOCASE after the right side of a text equality. Finally it joins the token
 * texts back together.
 */
#include "db/jetsql.h"

#include <QList>

namespace st::db {
namespace {

// Space also carries comments, so operand searches pass over them. Concat is a '&' already turned
// into '||'.
enum class Tok { Space, String, Ident, Number, Param, Op, Concat, Other };

struct Token {
    Tok kind;
    QString text;
};

bool identStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool identPart(QChar c) {
    // '$' may appear inside a name but not begin one.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Every character lands in exactly one token, so joining the texts gives back the input, except
// for the rewritten literals and '&'.
QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        qsizetype j = i + 1;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace()) ++j;
            out.append({Tok::Space, s.mid(i, j - i)});
        } else if (c == u'\'' || c == u'"') {
            // A literal; the quote char doubled stands for itself.
            QString body;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        body += c;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                body += s[j++];
            }
            // Both quote styles become one single-quoted SQLite literal: the body holds the
            // undoubled text, then its single quotes are doubled. So "it's" becomes 'it''s', and
            // 'a''b' comes out unchanged. An unterminated literal runs to the end of the text.
            body.replace(u'\'', QStringLiteral("''"));
            out.append({Tok::String, u'\'' + body + u'\''});
        } else if (c == u'[') {
            while (j < n && s[j] != u']') ++j;
            // The closing bracket stays in the token, so [My Col] passes through whole; an
            // unclosed bracket runs to the end.
            if (j < n) ++j;
            out.append({Tok::Ident, s.mid(i, j - i)});
        } else if (c == u':' && i + 1 < n && identStart(s[i + 1])) {
            while (j < n && identPart(s[j])) ++j;
            // ':' starts a parameter only when a letter or underscore follows; otherwise it falls
            // through to Other.
            out.append({Tok::Param, s.mid(i, j - i)});
        } else if (identStart(c)) {
            while (j < n && (identPart(s[j]) || s[j] == u'.')) ++j;
            // Dots are taken into the name, so a qualified column such as T.Col is one operand.
            out.append({Tok::Ident, s.mid(i, j - i)});
        } else if (c.isDigit()) {
            while (j < n && (s[j].isDigit() || s[j] == u'.')) ++j;
            // Only digits and dots are taken, so 1.5 is one token, but 1e5 splits into the Number
            // 1 and the Ident e5.
            out.append({Tok::Number, s.mid(i, j - i)});
        } else if (c == u'&') {
            out.append({Tok::Concat, QStringLiteral("||")});
        } else if (c == u'<' || c == u'>' || c == u'!' || c == u'=') {
            // Takes a second character for <=, >=, !=, == and <>; '><' stays two tokens.
            if (j < n && (s[j] == u'=' || (c == u'<' && s[j] == u'>'))) ++j;
            out.append({Tok::Op, s.mid(i, j - i)});
        } else if (c == u'-' && j < n && s[j] == u'-') {
            while (j < n && s[j] != u'\n') ++j;  // comment
            // The comment runs up to the newline but not over it, so the newline still separates
            // what follows.
            out.append({Tok::Space, s.mid(i, j - i)});
        } else {
            // Brackets, commas, '+', a single '-' and the like each become a one-character token,
            // which operandSpan compares by text.
            out.append({Tok::Other, QString(c)});
        }
        i = j;
    }
    return out;
}

// Returns -1 when only spaces remain in that direction.
qsizetype nextSignificant(const QList<Token>& t, qsizetype i, int dir) {
    for (i += dir; i >= 0 && i < t.size(); i += dir)
        if (t[i].kind != Tok::Space) return i;
    return -1;
}

bool isOperand(const Token& t) {
    return t.kind == Tok::String || t.kind == Tok::Ident || t.kind == Tok::Number ||
           t.kind == Tok::Param;
}

// The token span [first, last] of the operand that ends (dir -1) or starts
// (dir +1) next to token i: one token, a parenthesised group, or a call.
bool operandSpan(const QList<Token>& t, qsizetype i, int dir, qsizetype* first, qsizetype* last) {
    qsizetype k = nextSignificant(t, i, dir);
    if (k < 0) return false;
    auto isText = [&](qsizetype j, const char16_t* s) {
        return t[j].kind == Tok::Other && t[j].text == QStringView(s);
    };
    // A name right before a bracket calls a function, unless it is a keyword.
    auto isCall = [&](qsizetype name) {
        // A word from this list before '(' opens a group, as in "in (...)"; it is not a call, and
        // only the bracketed group is the operand.
        static const QStringList keywords = {"select", "where",  "and",    "or",      "not",
                                             "in",     "like",   "on",     "when",    "then",
                                             "else",   "by",     "as",     "is",      "exists",
                                             "from",   "values", "having", "between", "case"};
        return name >= 0 && t[name].kind == Tok::Ident &&
               !keywords.contains(t[name].text, Qt::CaseInsensitive);
    };
    // Walks in direction step from j, counting '(' as +step and ')' as -step; the token where the
    // count returns to zero is the partner, and -1 means the brackets are unbalanced.
    auto match = [&](qsizetype j, int step) {  // the bracket that closes the one at j
        int depth = 0;
        for (; j >= 0 && j < t.size(); j += step) {
            if (isText(j, u"(")) depth += step;
            if (isText(j, u")")) depth -= step;
            if (depth == 0) return j;
        }
        return qsizetype(-1);
    };
    if (dir < 0) {
        *last = k;
        if (isText(k, u")")) {
            k = match(k, -1);
            if (k < 0) return false;
            // For "f(x) & y" the left span widens from ')' to '(' and then to f, so ifnull wraps
            // the whole call.
            if (isCall(k - 1)) --k;
        } else if (isText(k, u"(")) {
            // An opening bracket right before '&' leaves no left operand to wrap.
            return false;
        }
        *first = k;
    } else {
        *first = k;
        // Going right, a name followed by '(' takes its bracketed arguments with it.
        if (isCall(k) && k + 1 < t.size() && isText(k + 1, u"(")) ++k;
        if (isText(k, u"(")) {
            k = match(k, +1);
            if (k < 0) return false;
        } else if (isText(k, u")")) {
            return false;
        }
        *last = k;
    }
    return true;
}

// Jet's '&' reads NULL as an empty text, where '||' would give NULL.
void wrapConcatOperands(QList<Token>& t) {
    // For example, a & 'x' & b wraps a and b but skips the literal, giving
    // ifnull(a,'')||'x'||ifnull(b,''). Only token texts change, never the list, so the indexes
    // stay valid.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].kind != Tok::Concat) continue;
        for (int dir : {-1, +1}) {
            qsizetype first = -1, last = -1;
            if (!operandSpan(t, i, dir, &first, &last)) continue;
            if (first == last && (t[first].kind == Tok::String || t[first].kind == Tok::Number))
                continue;  // never NULL
            t[first].text.prepend(QStringLiteral("ifnull("));
            t[last].text.append(QStringLiteral(",'')"));
        }
    }
}

}  // namespace

// isTextParam, when given, answers whether a parameter name (without its colon) holds text.
// searchCache turns on the search-column LIKE rewrite.
QString TranslateJet(const QString& sql, const std::function<bool(const QString&)>& isTextParam,
                     bool searchCache) {
    QList<Token> toks = tokenize(sql);
    if (searchCache) {
        static const QStringList columns = {"List_Title", "Plain_Title", "Plain_Text",
                                            "Plain_After"};
        for (qsizetype i = 0; i < toks.size(); ++i) {
            if (toks[i].kind != Tok::Ident) continue;
            // k ends as the column's position in the list, 0 to 3, which becomes st_lc's last
            // argument; it is -1 for any other name.
            qsizetype k = columns.size() - 1;
            while (k >= 0 && columns[k].compare(toks[i].text, Qt::CaseInsensitive) != 0) --k;
            if (k < 0) continue;
            const qsizetype op = nextSignificant(toks, i, +1);
            if (op < 0 || toks[op].text.compare(u"like", Qt::CaseInsensitive) != 0) continue;
            const qsizetype arg = nextSignificant(toks, op, +1);
            if (arg < 0 || (toks[arg].kind != Tok::Param && toks[arg].kind != Tok::String))
                continue;
            // A pattern continued by '||' or followed by ESCAPE stays a plain LIKE, because only
            // the single pattern token is moved into the call.
            const qsizetype after = nextSignificant(toks, arg, +1);
            if (after >= 0 && (toks[after].text == u"||" ||
                               toks[after].text.compare(u"escape", Qt::CaseInsensitive) == 0))
                continue;
            // For example, "Plain_Text like :p" becomes "st_lc(:p, Entry_ID, 2)". The tokens after
            // the name, up to and including the pattern, are emptied so they print nothing.
            toks[i].text = QStringLiteral("st_lc(%1, Entry_ID, %2)").arg(toks[arg].text).arg(k);
            for (qsizetype j = i + 1; j <= arg; ++j) toks[j].text.clear();
        }
    }
    wrapConcatOperands(toks);
    auto textual = [&](const Token& t) {
        if (t.kind == Tok::String) return true;
        // A parameter counts as text only on the callback's answer; with no callback, only
        // literals are textual.
        if (t.kind == Tok::Param && isTextParam) return isTextParam(t.text.mid(1));
        return false;
    };
    QString out;
    out.reserve(sql.size() + 16);
    qsizetype collateAfter = -1;
    for (qsizetype i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        // Both sides must be single tokens, so "f(x) = :p" is left without a collation.
        if (t.kind == Tok::Op && (t.text == u"=" || t.text == u"<>" || t.text == u"!=")) {
            const qsizetype l = nextSignificant(toks, i, -1);
            const qsizetype r = nextSignificant(toks, i, +1);
            if (l >= 0 && r >= 0 && isOperand(toks[l]) && isOperand(toks[r]) &&
                (textual(toks[l]) || textual(toks[r]))) {
                // Only a simple right operand: "col = 'a' || x" stays as it is.
                const qsizetype after = nextSignificant(toks, r, +1);
                // The suffix is written right after this token's text, so Name = 'x' becomes Name
                // = 'x' COLLATE UNOCASE.
                if (after < 0 || toks[after].text != u"||") collateAfter = r;
            }
        }
        out += t.text;
        if (i == collateAfter) out += QStringLiteral(" COLLATE UNOCASE");
    }
    return out;
}

}  // namespace st::db
