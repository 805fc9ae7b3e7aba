#pragma once
#include <QByteArray>

class QTextDocument;

namespace st::text {

// The document (or the character range [from, to) of it) as RTF 1.x, pure
// ASCII: \ansicpg1251, characters of the code page as \'hh, others as \uN
// with an ANSI fallback, font and colour tables, character and paragraph
// formatting, lists with their labels, tables (merged cells as \clmgf/\clmrg
// and \clvmgf/\clvmrg), pictures in their own bytes, hidden text as {\v ...}.
// Reads back identically through InsertRtf. A table cut by the range goes as
// its cells' text, a row's cells parted by tabs, as PlainText gives it.
QByteArray WriteRtf(const QTextDocument& doc, int from = 0, int to = -1);

}  // namespace st::text
