// The cost of a word-break rule while hits are coloured: 1 000 hits in a
// 39 000-character code list, without a rule (the baseline), with the rule
// re-judging the whole text on every change (the former way), and with the
// view's own handling. usage: QT_QPA_PLATFORM=offscreen bench_wordbreak
#include <QApplication>
#include <QTextBlock>
#include <QTextStream>

#include "bench/benchutil.h"
#include "search/codeformat.h"
#include "text/richview.h"

using st::bench::ms;
using st::text::TRichView;

namespace {

const int kCodes = 2600;  // 15 characters each
const int kHits = 1000;

QString codeList() {
    QString t;
    for (int i = 0; i < kCodes; ++i) {
        t += QStringLiteral("%1 %2 00 00; ").arg(8401 + i % 90).arg(10 + i % 80);
        if (i % 20 == 19) t += u'\n';
    }
    return t;
}

// The former handling, kept here as the reference: every change with added
// characters re-judged every blank of the document.
constexpr int kKeptBlank = QTextFormat::UserProperty + 200;
void wholeDocumentRule(QTextDocument* doc, const st::text::WordBreakRule& rule) {
    const QString raw = doc->toRawText();
    QString text = raw;
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    QTextCursor c(doc);
    c.beginEditBlock();
    for (int i = 0; i < text.size(); ++i) {
        const QChar now = raw[i];
        if (now != u' ' && now != QChar::Nbsp) continue;
        c.setPosition(i + 1);
        QTextCharFormat f = c.charFormat();
        const bool marked = f.boolProperty(kKeptBlank);
        const bool keep = now == u' ' && rule(text, i, st::text::wbIsDelimiter) == 0;
        const bool release = marked && now == QChar::Nbsp && rule(text, i, st::text::wbIsDelimiter);
        if (!keep && !release) continue;
        if (keep)
            f.setProperty(kKeptBlank, true);
        else
            f.clearProperty(kKeptBlank);
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        c.insertText(keep ? QString(QChar::Nbsp) : QStringLiteral(" "), f);
    }
    c.endEditBlock();
}

// Colours the hits the way the highlighter does: select, set the colour.
void colourHits(TRichView& v) {
    const int n = v.textLength();
    for (int k = 0; k < kHits; ++k) {
        v.setSelection(int(qint64(k) * (n - 20) / kHits), 4);
        v.setSelColor(QColor(255, 0, 128));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString text = codeList();

    TRichView base;
    base.replaceSelection(text);
    const double baseline = ms([&] { colourHits(base); });

    TRichView now;
    now.replaceSelection(text);
    now.setWordBreakRule(st::search::CodeWordBreak);
    const double fresh = ms([&] { colourHits(now); });

    TRichView former;
    former.replaceSelection(text);
    wholeDocumentRule(former.document(), st::search::CodeWordBreak);
    bool busy = false;
    QObject::connect(former.document(), &QTextDocument::contentsChange, &former,
                     [&](int, int, int added) {
                         if (busy || added <= 0) return;
                         busy = true;
                         wholeDocumentRule(former.document(), st::search::CodeWordBreak);
                         busy = false;
                     });
    const double old = ms([&] { colourHits(former); });

    const bool same = former.document()->toRawText() == now.document()->toRawText();

    // Typing in the middle of the list: one code, character by character.
    const QString typed = QStringLiteral("9013 10 00 00; ");
    const double typing = ms([&] {
        now.setSelection(now.textLength() / 2, 0);
        for (QChar ch : typed) now.replaceSelection(QString(ch));
    });
    out << "text: " << base.textLength() << " characters, " << kHits << " hits coloured\n";
    out << "no rule (baseline):             " << baseline << " ms\n";
    out << "rule, whole text on each change: " << old << " ms  (" << old / baseline << "x)\n";
    out << "rule, changed paragraphs only:   " << fresh << " ms  (" << fresh / baseline << "x)\n";
    out << "typing " << typed.size() << " characters with the rule: " << typing << " ms\n";
    out << "kept blanks alike in both: " << (same ? "yes" : "NO") << "\n";
    return same ? 0 : 1;
}
