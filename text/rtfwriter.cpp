#include "text/rtfwriter.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <vector>

#include "text/codepage.h"
#include "text/rtfcommon.h"
#include "text/rtfreader.h"

namespace st::text {

using namespace rtf;

namespace {

struct RunProps {
    int font = 0;
    int halfPoints = 0;
    int fg = 0, bg = 0;  // colour table indices, 0: none
    int underline = 0;
    bool bold = false, italic = false, strike = false;
    int vpos = 0;  // 1 super, 2 sub
    int caps = 0;  // 1 all capitals, 2 small capitals
    bool operator==(const RunProps&) const = default;
};

struct ListInfo {
    const QTextList* list;
    int next;  // number of the next item
};

// The marker a list item of a list Qt numbers shows, for readers that do
// not number lists.
QString ItemMarker(const QTextListFormat& f, int number) {
    switch (ListStyleOf(f)) {
        case QTextListFormat::ListDisc:
            return QString(QChar(0x2022));
        case QTextListFormat::ListCircle:
            return QString(QChar(0x25E6));
        case QTextListFormat::ListSquare:
            return QString(QChar(0x25AA));
        default:
            break;
    }
    return f.numberPrefix() + ListNumberText(number, NfcOfStyle(ListStyleOf(f))) + f.numberSuffix();
}

const char* BorderStyleWord(int style) {
    switch (style) {
        case QTextFrameFormat::BorderStyle_None:
            return "brdrnone";
        case QTextFrameFormat::BorderStyle_Dotted:
            return "brdrdot";
        case QTextFrameFormat::BorderStyle_Dashed:
            return "brdrdash";
        case QTextFrameFormat::BorderStyle_Double:
            return "brdrdb";
        case QTextFrameFormat::BorderStyle_DotDash:
            return "brdrdashd";
        case QTextFrameFormat::BorderStyle_DotDotDash:
            return "brdrdashdd";
        case QTextFrameFormat::BorderStyle_Groove:
            return "brdrengrave";
        case QTextFrameFormat::BorderStyle_Ridge:
            return "brdrridge";
        case QTextFrameFormat::BorderStyle_Inset:
            return "brdrinset";
        case QTextFrameFormat::BorderStyle_Outset:
            return "brdroutset";
        default:
            return "brdrs";
    }
}

// The outermost table a block is in; none for blocks outside tables.
QTextTable* OuterTable(const QTextDocument& doc, const QTextBlock& b) {
    QTextTable* outer = nullptr;
    for (QTextFrame* f = QTextCursor(b).currentFrame(); f && f != doc.rootFrame();
         f = f->parentFrame())
        if (auto* t = qobject_cast<QTextTable*>(f)) outer = t;
    return outer;
}

// The bytes of a single-byte code page's characters beyond ASCII.
const QHash<char16_t, uchar>& Encoder(int cp) {
    thread_local QHash<int, QHash<char16_t, uchar>> encoders;
    auto it = encoders.find(cp);
    if (it == encoders.end()) {
        QHash<char16_t, uchar> map;
        const QString& table = SingleByteTable(cp);
        for (qsizetype b = table.size() - 1; b >= 0x80; --b)
            if (table[b].unicode() >= 0x80 && table[b] != QChar::ReplacementCharacter)
                map.insert(table[b].unicode(), uchar(b));
        it = encoders.insert(cp, map);
    }
    return *it;
}

// The code page whose \'hh a reader applies to a run in a font of this
// character set, 0 when the run's characters go as \uN.
int RunCodePage(int charset) {
    if (charset < 0 || charset == 1) return 1251;  // the document's \ansicpg
    const int cp = CodePageOfCharset(charset);
    if (cp == 42 || cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp >= 10000) return 0;
    if (cp == 1252 && charset != 0) return 0;  // a character set we do not know
    return cp;
}

class Writer {
  public:
    explicit Writer(const QTextDocument& doc) : doc_(doc) {}
    QByteArray Write(int from, int to);

  private:
    void Word(const char* w) {
        out_ += '\\';
        out_ += w;
        ctl_ = true;
    }
    void Word(const char* w, int n) {
        Word(w);
        out_ += QByteArray::number(n);
    }
    void Raw(const char* s) {
        out_ += s;
        ctl_ = false;
    }
    void Text(QStringView s, int cp);
    int Paragraph(const QTextBlock& b, int from, int to, bool inCell);
    void Label(const QTextCharFormat& f, QStringView label);
    void Content(const QTextBlock& b, int from, int to);
    void Table(const QTextTable* table);
    void CellFormat(const QTextTableCellFormat& f);
    void Run(const QTextCharFormat& f, QStringView text);
    // Ends a super- or subscript run by name: some readers keep it on
    // through \plain and a paragraph end, and then lose the text up to the
    // next list label.
    void EndScript();
    void Hidden(const QTextCharFormat& f);
    void Image(const QTextImageFormat& f);
    bool OwnPicture(const QTextImageFormat& f);
    int Font(const QString& family, int charset);
    int Color(const QBrush& brush);
    int ListIndex(const QTextList* list);
    QByteArray Header();

    const QTextDocument& doc_;
    QByteArray out_;
    bool ctl_ = false;  // a control word was written last: text may need a delimiter
    bool haveRun_ = false;
    bool hiddenRun_ = false;  // the run being written is hidden text
    RunProps run_;
    int runCp_ = 1251;
    std::vector<std::pair<QString, int>> fonts_;
    QHash<QString, int> fontIndex_;  // family + charset -> index
    std::vector<QRgb> colors_;
    QHash<QRgb, int> colorIndex_;
    std::vector<ListInfo> lists_;
    QHash<const QTextList*, int> listIndex_;
};

// Text as ASCII: characters of the code page the run's font reads as \'hh,
// everything else as \uN with a '?' for readers without Unicode.
void Writer::Text(QStringView s, int cp) {
    const QHash<char16_t, uchar>* encoder = cp > 0 && cp != 1251 ? &Encoder(cp) : nullptr;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u >= 0x20 && u < 0x7F) {
            if (u == u'\\' || u == u'{' || u == u'}') {
                out_ += '\\';
            } else if (ctl_ && ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                                (u >= u'A' && u <= u'Z') || u == u' ' || u == u'-')) {
                out_ += ' ';
            }
            out_ += char(u);
            ctl_ = false;
            continue;
        }
        switch (u) {
            case u'\t':
                Word("tab");
                continue;
            case 0x2028:
                Word("line");
                continue;
            case 0x00A0:
                Raw("\\~");
                continue;
            case 0x00AD:
                Raw("\\-");
                continue;
            case 0x2011:
                Raw("\\_");
                continue;
            case 0xFFFC:
                continue;  // an object without an image
            default:
                break;
        }
        if (u < 0x20) continue;  // control characters carry no text
        if (cp > 0) {
            const int b = encoder ? encoder->value(u, 0) : cp1251Byte(QChar(u));
            if (b >= 0x80) {
                out_ += "\\'";
                out_ += QByteArray::number(b, 16);
                ctl_ = false;
                continue;
            }
        }
        Word("u", qint16(u));
        Raw("?");
    }
}

int Writer::Font(const QString& family, int charset) {
    const QString key = family + QChar(0) + QString::number(charset);
    const auto it = fontIndex_.constFind(key);
    if (it != fontIndex_.constEnd()) return *it;
    const int index = int(fonts_.size());
    fonts_.emplace_back(family, charset);
    fontIndex_.insert(key, index);
    return index;
}

int Writer::Color(const QBrush& brush) {
    if (brush.style() == Qt::NoBrush) return 0;
    const QRgb rgb = brush.color().rgb() | 0xFF000000u;
    const auto it = colorIndex_.constFind(rgb);
    if (it != colorIndex_.constEnd()) return *it;
    colors_.push_back(rgb);
    const int index = int(colors_.size());  // 0 is the automatic colour
    colorIndex_.insert(rgb, index);
    return index;
}

int Writer::ListIndex(const QTextList* list) {
    return listIndex_.value(list, -1);
}

// A paragraph's format, \intbl in a table cell, and its list label; the
// number of characters at its start that were the label, which its content
// then leaves out. A label only partly in [from, to) is content, and the
// paragraph no list item.
int Writer::Paragraph(const QTextBlock& b, int from, int to, bool inCell) {
    const QTextBlockFormat bf = b.blockFormat();
    Word("pard");
    if (inCell) Word("intbl");
    const Qt::Alignment align = bf.alignment();
    if (align & Qt::AlignJustify)
        Word("qj");
    else if (align & Qt::AlignHCenter)
        Word("qc");
    else if (align & Qt::AlignRight)
        Word("qr");
    const QTextList* list = b.textList();
    const int indent = list ? list->format().indent() : 0;
    const int li = PxToTwips(bf.leftMargin() + indent * doc_.indentWidth());
    const int fi = PxToTwips(bf.textIndent());
    if (li || list) Word("li", li);
    if (fi || list) Word("fi", fi);
    if (const int ri = PxToTwips(bf.rightMargin())) Word("ri", ri);
    if (const int sb = PxToTwips(bf.topMargin())) Word("sb", sb);
    if (const int sa = PxToTwips(bf.bottomMargin())) Word("sa", sa);
    switch (bf.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            Word("sl", int(bf.lineHeight() * 2.4 + 0.5));
            Word("slmult", 1);
            break;
        case QTextBlockFormat::FixedHeight:
            Word("sl", -PxToTwips(bf.lineHeight()));
            Word("slmult", 0);
            break;
        case QTextBlockFormat::MinimumHeight:
            Word("sl", PxToTwips(bf.lineHeight()));
            Word("slmult", 0);
            break;
        default:
            break;
    }
    if (!list) return 0;
    // the label read as text at the paragraph's start
    QString label;
    QTextCharFormat labelFormat;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat cf = it.fragment().charFormat();
        if (!cf.boolProperty(kListLabelProperty)) break;
        if (label.isEmpty()) labelFormat = cf;
        label += it.fragment().text();
    }
    // a label ends with its tab: marked text after it (another label joined
    // on, say) is the paragraph's text
    if (const qsizetype tab = label.indexOf(u'\t'); tab >= 0) label.truncate(tab + 1);
    const int labelEnd = b.position() + int(label.size());
    if (label.isEmpty() ? list->format().hasProperty(kListStyleProperty)
                        : b.position() < from || labelEnd > to)
        return 0;  // a list item without its label, or with a part of it: text
    int index = ListIndex(list);
    if (index < 0) {
        index = int(lists_.size());
        lists_.push_back({list, list->itemNumber(b)});
        listIndex_.insert(list, index);
    }
    ListInfo& info = lists_[size_t(index)];
    Word("ls", index + 1);
    Word("ilvl", qBound(0, indent - 1, 8));
    if (label.isEmpty()) {
        labelFormat = b.charFormat();
        label = ItemMarker(list->format(), ListStartOf(list->format()) + info.next);
    }
    ++info.next;
    while (label.endsWith(u'\t')) label.chop(1);
    Label(labelFormat, label);
    return labelEnd - b.position();
}

// A list label as {\listtext label\tab}, in its own format.
void Writer::Label(const QTextCharFormat& f, QStringView label) {
    Raw("{");
    Word("listtext");
    haveRun_ = false;
    QTextCharFormat plain = f;
    plain.clearProperty(kListLabelProperty);
    Run(plain, label);
    Word("tab");
    Raw("}");
    haveRun_ = false;  // the group's end took the run's format back
}

// A block's text, pictures and hidden text within [from, to).
void Writer::Content(const QTextBlock& b, int from, int to) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const int start = qMax(frag.position(), from);
        const int end = qMin(frag.position() + frag.length(), to);
        if (start >= end) continue;
        const QTextCharFormat cf = frag.charFormat();
        if (cf.isImageFormat()) {
            for (int i = start; i < end; ++i) Image(cf.toImageFormat());
            continue;
        }
        if (cf.objectType() == kHiddenTextObject) {
            for (int i = start; i < end; ++i) Hidden(cf);
            continue;
        }
        Run(cf, QStringView(frag.text()).mid(start - frag.position(), end - start));
    }
}

// Hidden text as {\v text}, in its own format.
void Writer::Hidden(const QTextCharFormat& f) {
    const QString text = f.stringProperty(kHiddenTextProperty);
    if (text.isEmpty()) return;
    QTextCharFormat plain = f;
    plain.setObjectType(QTextFormat::NoObject);
    plain.clearProperty(kHiddenTextProperty);
    Raw("{");
    haveRun_ = false;
    hiddenRun_ = true;
    Run(plain, text);
    hiddenRun_ = false;
    Raw("}");
    haveRun_ = false;
}

// A table as rows of \trowd ... \cellx ... \cell ... \row: merged cells as
// \clmgf/\clmrg and \clvmgf/\clvmrg, so that every row has every column.
void Writer::Table(const QTextTable* table) {
    const QTextTableFormat tf = table->format();
    const int columns = table->columns();
    const int left = tf.hasProperty(kTableLeftProperty) ? tf.intProperty(kTableLeftProperty)
                                                        : PxToTwips(tf.leftMargin());
    const int gap = tf.hasProperty(kTableGapProperty) ? tf.intProperty(kTableGapProperty)
                                                      : PxToTwips(tf.cellPadding());
    // column boundaries: fixed widths as they are, others a share of a page's width
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    std::vector<int> rights;
    int x = left;
    for (int c = 0; c < columns; ++c) {
        const QTextLength w = c < widths.size() ? widths[c] : QTextLength();
        x += w.type() == QTextLength::FixedLength        ? qMax(PxToTwips(w.rawValue()), 1)
             : w.type() == QTextLength::PercentageLength ? qMax(int(9000 * w.rawValue() / 100), 1)
                                                         : qMax(9000 / columns, 1);
        rights.push_back(x);
    }
    for (int r = 0; r < table->rows(); ++r) {
        Word("trowd");
        Word("trgaph", gap);
        Word("trleft", left);
        if (tf.alignment() & Qt::AlignHCenter)
            Word("trqc");
        else if (tf.alignment() & Qt::AlignRight)
            Word("trqr");
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() < r) Word("clvmrg");
            if (cell.row() == r && cell.column() == c && cell.rowSpan() > 1) Word("clvmgf");
            if (cell.column() < c)
                Word("clmrg");
            else if (cell.columnSpan() > 1)
                Word("clmgf");
            if (cell.row() == r && cell.column() == c)
                CellFormat(cell.format().toTableCellFormat());
            Word("cellx", rights[size_t(c)]);
        }
        Raw("\n");
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() == r && cell.column() == c) {
                const int end = cell.lastPosition();
                for (QTextBlock b = doc_.findBlock(cell.firstPosition()); b.isValid();
                     b = b.next()) {
                    Content(b, b.position() + Paragraph(b, 0, end, true), end);
                    if (b.position() + b.length() - 1 >= end) break;
                    EndScript();
                    Word("par");
                }
            } else {
                Word("pard");
                Word("intbl");
            }
            EndScript();
            Word("cell");
            Raw("\n");
        }
        Word("row");
        Raw("\n");
    }
}

void Writer::CellFormat(const QTextTableCellFormat& f) {
    static const char* const kSides[4] = {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"};
    for (int side = 0; side < 4; ++side) {
        if (!f.hasProperty(kCellBorderStyleProperty[side])) continue;
        const int style = f.intProperty(kCellBorderStyleProperty[side]);
        Word(kSides[side]);
        Word(BorderStyleWord(style));
        if (style == QTextFrameFormat::BorderStyle_None) continue;
        Word("brdrw", PxToTwips(f.doubleProperty(kCellBorderProperty[side])));
        if (const int colour = Color(f.brushProperty(kCellBorderBrushProperty[side])))
            Word("brdrcf", colour);
    }
    if (const int shade = Color(f.background())) Word("clcbpat", shade);
    if (f.verticalAlignment() == QTextCharFormat::AlignMiddle) Word("clvertalc");
    if (f.verticalAlignment() == QTextCharFormat::AlignBottom) Word("clvertalb");
}

void Writer::EndScript() {
    if (!haveRun_ || run_.vpos == 0) return;
    Word("nosupersub");
    run_.vpos = 0;
}

void Writer::Run(const QTextCharFormat& f, QStringView text) {
    RunProps p;
    const QString family = f.property(QTextFormat::FontFamilies).toStringList().value(0);
    // Text in a symbol font is read as that font's glyphs: its characters
    // go in the document's font, as the reader gives them.
    const SymbolFont symbol = SymbolFontOf(family, CharsetOf(f));
    p.font = symbol == SymbolFont::None ? Font(family, CharsetOf(f)) : Font(QString(), -1);
    QString glyphs;
    if (symbol != SymbolFont::None) {
        for (QChar ch : text) {
            const char32_t c = ch.unicode() >= 0xF020 && ch.unicode() <= 0xF0FF
                                   ? SymbolChar(symbol, ch.unicode())
                                   : ch.unicode();
            glyphs += c > 0xFFFF ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
        }
        text = glyphs;
    }
    if (f.hasProperty(QTextFormat::FontPointSize))
        p.halfPoints = qBound(1, int(f.fontPointSize() * 2 + 0.5), 3276);
    p.bold = f.fontWeight() >= QFont::DemiBold;
    p.italic = f.fontItalic();
    p.underline = f.underlineStyle();
    p.strike = f.fontStrikeOut();
    p.fg = Color(f.foreground());
    p.bg = Color(f.background());
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) p.vpos = 1;
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) p.vpos = 2;
    if (f.fontCapitalization() == QFont::AllUppercase) p.caps = 1;
    if (f.fontCapitalization() == QFont::SmallCaps) p.caps = 2;
    if (!haveRun_ || !(p == run_) || hiddenRun_) {
        EndScript();
        Word("plain");
        Word("f", p.font);
        if (p.halfPoints) Word("fs", p.halfPoints);
        if (p.bold) Word("b");
        if (p.italic) Word("i");
        switch (p.underline) {
            case QTextCharFormat::SingleUnderline:
                Word("ul");
                break;
            case QTextCharFormat::DashUnderline:
                Word("uldash");
                break;
            case QTextCharFormat::DotLine:
                Word("uld");
                break;
            case QTextCharFormat::DashDotLine:
                Word("uldashd");
                break;
            case QTextCharFormat::DashDotDotLine:
                Word("uldashdd");
                break;
            case QTextCharFormat::WaveUnderline:
                Word("ulwave");
                break;
            default:
                break;  // spell-check marks are no document format
        }
        if (p.strike) Word("strike");
        if (p.fg) Word("cf", p.fg);
        if (p.bg) {
            Word("highlight", p.bg);
            Word("cb", p.bg);
        }
        if (p.vpos == 1) Word("super");
        if (p.vpos == 2) Word("sub");
        if (p.caps == 1) Word("caps");
        if (p.caps == 2) Word("scaps");
        if (hiddenRun_) Word("v");
        run_ = p;
        haveRun_ = true;
        runCp_ = RunCodePage(fonts_[size_t(p.font)].second);
    }
    Text(text, runCp_);
}

void Writer::Image(const QTextImageFormat& f) {
    if (f.hasProperty(kPictDataProperty) && OwnPicture(f)) return;
    const QVariant v = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage image = v.userType() == QMetaType::QByteArray ? QImage::fromData(v.toByteArray())
                                                         : qvariant_cast<QImage>(v);
    if (image.isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return;
    qreal w = f.width(), h = f.height();
    if (w <= 0 && h <= 0) {
        w = image.width();
        h = image.height();
    } else if (w <= 0) {
        w = h * image.width() / qMax(1, image.height());
    } else if (h <= 0) {
        h = w * image.height() / qMax(1, image.width());
    }
    Raw("{");
    Word("pict");
    Word("pngblip");
    Word("picw", image.width());
    Word("pich", image.height());
    Word("picwgoal", PxToTwips(w));
    Word("pichgoal", PxToTwips(h));
    const QByteArray hex = png.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out_ += '\n';
        out_.append(hex.constData() + i, qMin<qsizetype>(128, hex.size() - i));
    }
    Raw("}");
}

// A picture read from RTF goes back with its own bytes; false when the
// document no longer has them.
bool Writer::OwnPicture(const QTextImageFormat& f) {
    const QByteArray bytes =
        doc_.resource(QTextDocument::UserResource, QUrl(f.stringProperty(kPictDataProperty)))
            .toByteArray();
    const QImage image =
        qvariant_cast<QImage>(doc_.resource(QTextDocument::ImageResource, QUrl(f.name())));
    if (bytes.isEmpty() || image.isNull()) return false;
    const qreal w = f.width() > 0 ? f.width() : image.width();
    const qreal h = f.height() > 0 ? f.height() : image.height();
    Raw("{");
    Word("pict");
    switch (PictKind(f.intProperty(kPictKindProperty))) {
        case PictKind::Png:
            Word("pngblip");
            break;
        case PictKind::Jpeg:
            Word("jpegblip");
            break;
        case PictKind::Dib:
            Word("dibitmap", 0);
            break;
        case PictKind::Wmf:
            Word("wmetafile", 8);
            break;
        case PictKind::Emf:
            Word("emfblip");
            break;
    }
    if (f.hasProperty(kPictWProperty)) Word("picw", f.intProperty(kPictWProperty));
    if (f.hasProperty(kPictHProperty)) Word("pich", f.intProperty(kPictHProperty));
    Word("picwgoal", PxToTwips(w));
    Word("pichgoal", PxToTwips(h));
    const QByteArray hex = bytes.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out_ += '\n';
        out_.append(hex.constData() + i, qMin<qsizetype>(128, hex.size() - i));
    }
    Raw("}");
    return true;
}

QByteArray Writer::Header() {
    QByteArray h = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
        h += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil";
        if (fonts_[i].second >= 0) h += "\\fcharset" + QByteArray::number(fonts_[i].second);
        out_.clear();
        ctl_ = true;
        QString name = fonts_[i].first;
        name.replace(u';', u' ');
        // no control characters: a reader drops them, and "Symbo\tl" is Symbol
        for (QChar& c : name)
            if (c.unicode() < 0x20) c = u' ';
        Text(name, 0);
        h += out_ + ";}";
    }
    h += "}\n{\\colortbl;";
    for (QRgb c : colors_)
        h += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
             "\\blue" + QByteArray::number(qBlue(c)) + ';';
    h += "}\n";
    if (lists_.empty()) return h;
    // One list per QTextList, its nine levels alike: a paragraph's level is
    // its list's indent.
    h += "{\\*\\listtable";
    for (size_t i = 0; i < lists_.size(); ++i) {
        const QTextListFormat lf = lists_[i].list->format();
        const int nfc = NfcOfStyle(ListStyleOf(lf));
        h += "\n{\\list\\listtemplateid" + QByteArray::number(qsizetype(i + 1));
        for (int level = 0; level < 9; ++level) {
            h += "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelnfcn" +
                 QByteArray::number(nfc) + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" +
                 QByteArray::number(ListStartOf(lf)) + "{\\leveltext";
            out_.clear();
            ctl_ = false;
            if (nfc == 23) {
                out_ += "\\'01";
                Text(ItemMarker(lf, 1), 0);
                h += out_ + ";}{\\levelnumbers;}";
            } else {
                const QString prefix = lf.numberPrefix().left(32);
                const QString suffix = lf.numberSuffix().left(32);
                out_ += "\\'" + QByteArray::number(prefix.size() + 1 + suffix.size(), 16)
                                    .rightJustified(2, '0');
                Text(prefix, 0);
                out_ += "\\'0" + QByteArray::number(level);
                ctl_ = false;
                Text(suffix, 0);
                h += out_ + ";}{\\levelnumbers\\'" +
                     QByteArray::number(prefix.size() + 1, 16).rightJustified(2, '0') + ";}";
            }
            h += "\\fi-360\\li" + QByteArray::number(720 * (level + 1)) + "}";
        }
        h += "{\\listname ;}\\listid" + QByteArray::number(qsizetype(i + 1)) + "}";
    }
    h += "}\n{\\*\\listoverridetable";
    for (size_t i = 0; i < lists_.size(); ++i)
        h += "{\\listoverride\\listid" + QByteArray::number(qsizetype(i + 1)) +
             "\\listoverridecount0\\ls" + QByteArray::number(qsizetype(i + 1)) + "}";
    h += "}\n";
    return h;
}

QByteArray Writer::Write(int from, int to) {
    const int last = qMax(0, doc_.characterCount() - 1);  // the end of the last block
    if (to < 0 || to > last) to = last;
    from = qBound(0, from, to);
    QTextBlock b = doc_.findBlock(from);
    bool joined = false;  // the block goes on the paragraph before: cells of a row cut by the range
    for (bool first = true; b.isValid() && (first || b.position() < to);) {
        first = false;
        // A table wholly in the range goes as a table; one cut by the
        // range's ends as paragraphs of its cells' text, a row's cells
        // parted by tabs, as its plain text has them.
        if (const QTextTable* table = OuterTable(doc_, b);
            table && from < table->firstPosition() && table->lastPosition() < to) {
            Table(table);
            b = doc_.findBlock(table->lastPosition() + 1);
            joined = false;
            continue;
        }
        const int label = joined ? 0 : Paragraph(b, from, to, false);
        Content(b, qMax(from, b.position() + label), to);
        const int end = b.position() + b.length() - 1;
        const QTextBlock next = b.next();
        joined = end < to && doc_.characterAt(end) == QChar(0xFDD0) &&
                 PlainText(doc_, end, end + 1) == u"\t";
        if (joined) {
            Word("tab");
            b = next;
            continue;
        }
        EndScript();
        Word("par");
        // a paragraph end inside the range and no more text: an empty paragraph
        // in the format of the one after keeps it, as the reader drops a final \par
        if (end < to && !(next.isValid() && next.position() < to)) {
            if (next.isValid())
                Paragraph(next, to, to, false);
            else
                Word("pard");
            Word("par");
        }
        Raw("\n");
        b = next;
    }
    QByteArray body = std::move(out_);
    if (fonts_.empty()) fonts_.emplace_back(QString(), -1);
    QByteArray rtf = Header();
    rtf += body;
    rtf += '}';
    return rtf;
}

}  // namespace

QByteArray WriteRtf(const QTextDocument& doc, int from, int to) {
    return Writer(doc).Write(from, to);
}

}  // namespace st::text
