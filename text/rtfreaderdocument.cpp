// The RTF reader's document builder: runs of text and their character
// formats, paragraphs and their block formats, lists, table cells and rows,
// and pictures, written into the document at the cursor.
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QtEndian>
#include <algorithm>

#include "text/rtfreaderimpl.h"

namespace st::text::rtf::reader {

RtfPictureDecoder& PictureDecoderSlot() {
    static RtfPictureDecoder decoder;
    return decoder;
}

namespace {

QTextListFormat::Style BulletStyle(QStringView text) {
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'o':
            case 0x25E6:
            case 0x25CB:
            case 0xF06F:
                return QTextListFormat::ListCircle;
            case 0x25AA:
            case 0x25A0:
            case 0xF0A7:
            case 0xF06E:
            case 0x00A7:
                return QTextListFormat::ListSquare;
            default:
                if (c.unicode() >= 0x20) return QTextListFormat::ListDisc;
        }
    }
    return QTextListFormat::ListDisc;
}

// A device-independent bitmap (BITMAPINFO and bits) as a BMP file.
QByteArray BmpFromDib(const QByteArray& dib) {
    if (dib.size() < 40) return QByteArray();
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(dib.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(dib.constData() + at); };
    const quint32 header = u32(0);
    if (header < 12 || header > quint32(dib.size())) return QByteArray();
    quint32 colours = 0, masks = 0;
    if (header >= 40) {
        const int bits = u16(14);
        colours = u32(32);
        if (colours == 0 && bits <= 8) colours = 1u << bits;
        if (header == 40 && (u32(16) == 3 || u32(16) == 6)) masks = u32(16) == 3 ? 12 : 16;
    } else {
        const int bits = u16(10);
        if (bits <= 8) colours = (1u << bits) * 3 / 4;  // RGBTRIPLEs, counted as quads below
    }
    const quint64 offset = 14 + quint64(header) + masks + quint64(qMin<quint32>(colours, 256)) * 4;
    QByteArray bmp(14, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), bmp.data() + 2);
    qToLittleEndian<quint32>(quint32(qMin<quint64>(offset, 14 + quint64(dib.size()))),
                             bmp.data() + 10);
    return bmp + dib;
}

}  // namespace

const RtfPictureDecoder& PictureDecoder() {
    return PictureDecoderSlot();
}

// Text safe for insertText: characters that would become block or frame
// boundaries, or that carry no text, are left out or replaced. False when
// the text needs nothing of that.
bool Reader::Clean(QStringView s, QString* out) {
    qsizetype bad = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC ||
            (u >= 0xF020 && u <= 0xF0FF))
            ++bad;
    }
    if (bad == 0) return false;
    out->clear();
    out->reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t') continue;
        if (u >= 0xF020 && u <= 0xF0FF) {
            // a symbol font's glyph by its private-use alias, however it came
            const SymbolFont font = CurrentSymbolFont();
            const char32_t g = SymbolChar(font == SymbolFont::None ? SymbolFont::Symbol : font, u);
            *out += g > 0xFFFF ? QString::fromUcs4(&g, 1) : QString(QChar(char16_t(g)));
        } else if (u == 0x2029)
            *out += QChar(0x2028);
        else if (u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC)
            *out += QChar(0xFFFD);
        else
            *out += c;
    }
    return true;
}

void Reader::TextToDocument(QStringView s) {
    if (s.isEmpty()) return;
    BeforeContent();
    QString clean;
    AppendRun(Clean(s, &clean) ? QStringView(clean) : s);
}

// Enters the table cell the text belongs in, opens the block a pending
// paragraph end promised and writes the tabs owed to nested cells.
void Reader::BeforeContent() {
    SyncTable();
    if (nestRowEnded_) {
        // a nested row's end: what follows in the cell is a paragraph of its own
        nestRowEnded_ = false;
        if (blockHasContent_ && !pendingBreak_) {
            FlushRun();
            pendingBreak_ = true;
            pendingPara_ = nestRowPara_;
            pendingListText_.clear();
        }
    }
    if (pendingBreak_) RealizeBreak();
    if (joinTab_) {
        // the text of a cell joined into another begins after a tab, its
        // paragraph (and label) after that
        joinTab_ = false;
        InsertShown(QStringLiteral("\t"));
        paraStart_ = cursor_.position();
    }
    if (pendingCells_ > 0) {
        const QString tabs(pendingCells_, u'\t');
        pendingCells_ = 0;
        if (top().chr.hidden)
            InsertShown(tabs);  // they part what the cells hold, hidden or not
        else
            AppendRun(tabs);
    }
}

// Text inserted now, in the current format but shown even in hidden text.
void Reader::InsertShown(const QString& text) {
    FlushRun();
    CharProps shown = top().chr;
    shown.hidden = 0;
    cursor_.insertText(text, BuildCharFormat(shown));
    blockHasContent_ = true;
}

void Reader::RealizeBreak() {
    FlushRun();
    ApplyBlock(pendingPara_, pendingListText_, pendingListTextProps_);
    // The new block joins a list only when its own end says so: taking a
    // block out of a list costs the list's length.
    QTextBlockFormat next = cursor_.blockFormat();
    next.setObjectIndex(-1);
    cursor_.insertBlock(next);
    pendingBreak_ = false;
    blockOwned_ = true;
    blockFormatInherited_ = true;
    paraStart_ = cursor_.position();
    paraLabelled_ = false;
}

void Reader::AppendRun(QStringView s) {
    PrepareRun();
    run_ += s;
    if (!s.isEmpty()) blockHasContent_ = true;
}

// Ends the waiting run when the format changed, and notes the paragraph
// format the text is in.
void Reader::PrepareRun() {
    if (fmtDirty_) {
        const CharProps& cp = top().chr;
        // hidden text is one object however its format changes inside it
        if (!(cp == runProps_) && !(cp.hidden && runProps_.hidden && !run_.isEmpty())) {
            FlushRun();
            runProps_ = cp;
            runFormatValid_ = false;
        }
        fmtDirty_ = false;
    }
    if (paraSerial_ != lastParaSerial_) {
        lastPara_ = top().para;
        lastParaSerial_ = paraSerial_;
    }
}

void Reader::FlushRun() {
    if (run_.isEmpty()) return;
    if (!runFormatValid_) {
        // Formats are reused: a shared format keeps its hash for insertText.
        auto it = std::find_if(formatCache_.begin(), formatCache_.end(),
                               [&](const auto& e) { return e.first == runProps_; });
        if (it == formatCache_.end()) {
            if (formatCache_.size() >= 16) formatCache_.erase(formatCache_.begin());
            formatCache_.emplace_back(runProps_, BuildCharFormat(runProps_));
            it = formatCache_.end() - 1;
        }
        runFormat_ = it->second;
        runFormatValid_ = true;
    }
    if (runProps_.hidden)
        InsertHidden();
    else
        cursor_.insertText(run_, runFormat_);
    run_.clear();
}

// Hidden text stays out of sight and out of the plain text, but is kept:
// one object character of no size holds it for the writer, in the format
// it began in.
void Reader::InsertHidden() {
    QTextCharFormat f = runFormat_;
    f.setObjectType(kHiddenTextObject);
    f.setProperty(kHiddenTextProperty, run_);
    cursor_.insertText(QString(QChar::ObjectReplacementCharacter), f);
}

QTextCharFormat Reader::BuildCharFormat(const CharProps& p) const {
    QTextCharFormat f;
    const auto font = fonts_.constFind(p.font >= 0 ? p.font : deff_);
    // a symbol font's glyphs are Unicode characters now, in the text's own font
    if (font != fonts_.constEnd() && font->symbol == SymbolFont::None) {
        if (!font->name.isEmpty()) f.setFontFamilies(font->families);
        if (font->charset >= 0) SetCharset(f, font->charset);
    }
    if (p.halfPoints > 0) f.setFontPointSize(p.halfPoints / 2.0);
    if (p.bold) f.setFontWeight(QFont::Bold);
    if (p.italic) f.setFontItalic(true);
    if (p.underline) f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(p.underline));
    if (p.strike) f.setFontStrikeOut(true);
    if (p.caps) f.setFontCapitalization(p.caps == 1 ? QFont::AllUppercase : QFont::SmallCaps);
    if (p.vpos)
        f.setVerticalAlignment(p.vpos == 1 ? QTextCharFormat::AlignSuperScript
                                           : QTextCharFormat::AlignSubScript);
    if (const QColor c = Color(p.fg); c.isValid()) f.setForeground(c);
    QColor bg = Color(p.highlight);
    if (!bg.isValid()) bg = Color(p.shading);
    if (!bg.isValid()) bg = Color(p.bg);
    if (bg.isValid()) f.setBackground(bg);
    return f;
}

void Reader::Paragraph() {
    EndBlock();
}

void Reader::EndBlock() {
    FlushBytes();
    SyncTable();
    if (pendingBreak_ || nestRowEnded_) BeforeContent();
    FlushRun();
    FlushNotes();
    pendingPara_ = top().para;
    pendingListText_ = listText_;
    pendingListTextProps_ = listTextProps_;
    listText_.clear();
    pendingBreak_ = true;
    blockHasContent_ = false;
    pendingCells_ = 0;
}

// Control words inside a footnote; false for those that are not its own.
bool Reader::NoteWord(const Word& w, int param) {
    switch (w.k) {
        case K::Par:
        case K::Line:
        case K::Tab:
        case K::Page:
        case K::Sect:
        case K::Cell:
        case K::NestCell:
        case K::Row:
            Text(u" ");
            return true;
        case K::Char:
            AddChar(w.ch);
            return true;
        case K::ChFtn:
            if (note_.mark.isEmpty()) note_.mark = QString::number(noteCount_);
            return true;
        case K::F:
            top().chr.font = param;
            cpDirty_ = true;
            return true;
        default:
            return false;
    }
}

// Footnotes are shown at the end of their paragraph, each in brackets after
// its number in superscript: " [¹ text]". A note with a mark of its own (no
// automatic number) begins with that mark.
void Reader::FlushNotes() {
    if (notes_.empty()) return;
    FlushRun();
    for (const Note& n : notes_) {
        CharProps p = n.props;
        p.hidden = p.vpos = 0;
        const QTextCharFormat f = BuildCharFormat(p);
        QString text = n.text.simplified();
        cursor_.insertText(QStringLiteral(" ["), f);
        if (!n.mark.isEmpty()) {
            p.vpos = 1;
            cursor_.insertText(n.mark, BuildCharFormat(p));
            if (!text.isEmpty()) text.prepend(u' ');
        }
        cursor_.insertText(text + u']', f);
    }
    notes_.clear();
    blockHasContent_ = true;
}

// The list a paragraph belongs to: its slot, and the format for making it
// at the first item. The list level's indents stand in for those the
// paragraph does not give.
QPointer<QTextList>* Reader::ListFor(const ParaProps& pp, const QString& listText,
                                     QTextListFormat* lf, int* li, int* fi) {
    QTextListFormat::Style style = QTextListFormat::ListDecimal;
    int indent = 1, start = 1;
    QString prefix, suffix;
    QPointer<QTextList>* slot = nullptr;
    if (pp.ls != 0) {
        const auto ov = overrides_.constFind(pp.ls);
        const auto def = ov == overrides_.constEnd() ? lists_.constEnd() : lists_.constFind(*ov);
        if (def != lists_.constEnd()) {
            pnList_.clear();
            LevelDef level;
            if (!def->levels.empty())
                level = def->levels[size_t(qMin<int>(pp.ilvl, int(def->levels.size()) - 1))];
            if (level.nfc == 255) return nullptr;  // a level without a number
            if (!pp.liSet && level.liSet) *li = level.li;
            if (!pp.fiSet && level.fiSet) *fi = level.fi;
            indent = pp.ilvl + 1;
            start = level.start;
            style = level.nfc == 23 ? BulletStyle(QStringView(level.text).mid(1))
                                    : StyleOfNfc(level.nfc);
            // level text: its length, then the text with level numbers as
            // characters 0..8; ours are the text around this level's number
            const QString text = level.text.mid(1);
            const qsizetype first = text.indexOf(QChar(pp.ilvl));
            if (first >= 0) {
                prefix = text.left(first);
                suffix = text.mid(text.lastIndexOf(QChar(pp.ilvl)) + 1);
                if (suffix.endsWith(u';')) suffix.chop(1);
                for (QString* s : {&prefix, &suffix})
                    s->removeIf([](QChar c) { return c.unicode() < 0x20; });
            }
            slot = &lsLists_[(qint64(pp.ls) << 8) | pp.ilvl];
        } else if (!listText.isEmpty()) {
            // no list table: the marker text tells the style and first number
            const QString& m = listText;
            qsizetype i = 0;
            while (i < m.size() && !m[i].isLetterOrNumber()) ++i;
            qsizetype j = i;
            while (j < m.size() && m[j].isDigit()) ++j;
            if (j > i && j - i < 6) {
                start = QStringView(m).mid(i, j - i).toInt();
            } else if (i < m.size() && m[i].isLetter() && m[i].unicode() < 0x80 &&
                       (i + 1 == m.size() || !m[i + 1].isLetter())) {
                j = i + 1;
                style = m[i].isUpper() ? QTextListFormat::ListUpperAlpha
                                       : QTextListFormat::ListLowerAlpha;
                start = m[i].toLower().unicode() - u'a' + 1;
            } else {
                style = BulletStyle(m);
                i = j = m.size();
            }
            prefix = m.left(i);
            suffix = m.mid(j);
            indent = pp.ilvl + 1;
            slot = &lsLists_[(qint64(pp.ls) << 8) | pp.ilvl];
        }
    }
    if (!slot) {
        const PnProps& pn = pp.pn;
        if (pn.kind == PnProps::None) pnList_.clear();
        if (pn.kind == PnProps::None || pn.kind == PnProps::Continued) return nullptr;
        indent = pn.level;
        start = pn.start;
        style = QTextListFormat::Style(pn.style);
        if (pn.kind == PnProps::Bullet) {
            style = BulletStyle(pn.before);
        } else {
            prefix = pn.before;
            suffix = pn.after;
        }
        if (!(pnList_ && pnListProps_ == pn)) {
            pnList_.clear();
            pnListProps_ = pn;
        }
        slot = &pnList_;
    }
    // the labels are text: Qt draws no marker of its own
    lf->setStyle(QTextListFormat::ListStyleUndefined);
    lf->setProperty(kListStyleProperty, int(style));
    lf->setIndent(indent);
    lf->setNumberPrefix(prefix);
    lf->setNumberSuffix(suffix);
    SetListStart(*lf, start);
    return slot;
}

void Reader::ApplyBlock(const ParaProps& pp, const QString& listText,
                        const CharProps& listTextProps) {
    int li = pp.li, fi = pp.fi;
    QTextListFormat lf;
    QPointer<QTextList>* slot = ListFor(pp, listText, &lf, &li, &fi);
    if (!(blockFormatInherited_ && appliedValid_ && pp == applied_)) {
        QTextBlockFormat bf;
        if (pp.align) bf.setAlignment(Qt::Alignment(pp.align));
        qreal left = TwipsToPx(li);
        if (slot) left -= lf.indent() * doc_->indentWidth();
        if (left != 0) bf.setLeftMargin(left);
        if (pp.ri) bf.setRightMargin(TwipsToPx(pp.ri));
        if (fi) bf.setTextIndent(TwipsToPx(fi));
        // a hanging indent is a tab stop, as for the tab after a list label
        if (fi < 0) bf.setTabPositions({QTextOption::Tab(TwipsToPx(-fi), QTextOption::LeftTab)});
        if (pp.sb) bf.setTopMargin(TwipsToPx(pp.sb));
        if (pp.sa) bf.setBottomMargin(TwipsToPx(pp.sa));
        if (pp.sl != 0) {
            if (pp.slMult)
                bf.setLineHeight(pp.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
            else if (pp.sl > 0)
                bf.setLineHeight(TwipsToPx(pp.sl), QTextBlockFormat::MinimumHeight);
            else
                bf.setLineHeight(TwipsToPx(-pp.sl), QTextBlockFormat::FixedHeight);
        }
        const QTextList* inList = cursor_.block().textList();
        cursor_.setBlockFormat(bf);
        applied_ = pp;
        appliedValid_ = true;
        // the format replaced the block's list membership: give it back
        if (inList && cursor_.block().textList() != inList && slot && *slot == inList)
            (*slot)->add(cursor_.block());
    }
    blockFormatInherited_ = false;
    const QTextBlock block = cursor_.block();
    QTextList* have = block.textList();
    if (!slot) {
        if (have) have->remove(block);
    } else {
        // Qt revisits every item of a list when one joins: a long list goes
        // on in a new one that numbers on.
        if (*slot && listItems_.value(slot->data()) >= kMaxListItems) {
            SetListStart(lf, ListStartOf((*slot)->format()) + kMaxListItems);
            slot->clear();
        }
        if (!*slot) {
            *slot = cursor_.createList(lf);
            listItems_[slot->data()] = 1;
        } else if (have != *slot) {
            (*slot)->add(block);
            ++listItems_[slot->data()];
        }
        // an item restarts the numbering of the levels below it
        if (pp.ls != 0 && slot != &pnList_ && pp.ilvl < 8) {
            for (int level = pp.ilvl + 1; level < 9; ++level)
                lsLists_.remove((qint64(pp.ls) << 8) | level);
        }
    }
    if (paraLabelled_) return;
    // The label the author's application showed, or the one its list gives.
    if (!listText.isEmpty())
        InsertLabel(listText, &listTextProps);
    else if (slot)
        InsertLabel(ComputedLabel(pp), nullptr);
}

// The number a list's latest item shows.
int Reader::ItemNumber(const QTextList* list) const {
    return list ? ListStartOf(list->format()) + listItems_.value(list) - 1 : 1;
}

// A list item's label from its list's definition: the level text with the
// numbers of its levels, or the old-style numbering's text around the number.
QString Reader::ComputedLabel(const ParaProps& pp) const {
    if (pp.ls != 0) {
        const auto ov = overrides_.constFind(pp.ls);
        const auto def = ov == overrides_.constEnd() ? lists_.constEnd() : lists_.constFind(*ov);
        if (def != lists_.constEnd() && !def->levels.empty()) {
            const int n = int(def->levels.size());
            const LevelDef& level = def->levels[size_t(qMin(pp.ilvl, n - 1))];
            // its length, then the text with level numbers as characters 0..8
            const QStringView text =
                QStringView(level.text).mid(1, level.text.isEmpty() ? 0 : level.text[0].unicode());
            QString label;
            for (QChar c : text) {
                const char16_t u = c.unicode();
                if (u < 9) {
                    if (u > pp.ilvl) continue;
                    const LevelDef& of = def->levels[size_t(qMin<int>(u, n - 1))];
                    const QTextList* list = lsLists_.value((qint64(pp.ls) << 8) | u).data();
                    label += ListNumberText(list ? ItemNumber(list) : of.start, of.nfc);
                } else if (u >= 0x20) {
                    label += c;
                }
            }
            return label.trimmed();
        }
    }
    const PnProps& pn = pp.pn;
    if (pn.kind == PnProps::Bullet)
        return pn.before.trimmed().isEmpty() ? QStringLiteral("\u2022") : pn.before.trimmed();
    const QString number =
        ListNumberText(ItemNumber(pnList_.data()), NfcOfStyle(QTextListFormat::Style(pn.style)));
    return (pn.before + number + pn.after).trimmed();
}

// A list label goes in as text at the start of its paragraph, followed by a
// tab, marked so that the writer writes it back as the label it is: in the
// format the label came in, or in that of the paragraph's text.
void Reader::InsertLabel(const QString& label, const CharProps* props) {
    QString text;
    if (!Clean(label, &text)) text = label;
    text.remove(u'\t');
    // no longer than a given label can be, so that it reads back the same,
    // and no half of a character that a limit cut
    text = text.left(kMaxDestText);
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            i += 2;
        else if (text[i].isSurrogate())
            text.remove(i, 1);
        else
            ++i;
    }
    text = text.trimmed();
    if (text.isEmpty()) return;
    FlushRun();
    QTextCharFormat f;
    if (props) {
        CharProps p = *props;
        p.hidden = 0;
        f = BuildCharFormat(p);
    } else {
        QTextCursor at(doc_);
        at.setPosition(paraStart_);
        if (!at.atBlockEnd()) {
            at.movePosition(QTextCursor::NextCharacter);
            f = at.charFormat();
        }
        if (f.objectType() != QTextFormat::NoObject || f.objectIndex() >= 0) {
            CharProps p = top().chr;
            p.hidden = 0;
            f = BuildCharFormat(p);
        }
    }
    f.setProperty(kListLabelProperty, true);
    QTextCursor c(cursor_);
    c.setPosition(paraStart_);
    c.insertText(text + u'\t', f);
    paraLabelled_ = true;
    blockHasContent_ = true;
}

void Reader::FinishPicture() {
    const Blip blip = blip_;
    blip_ = Blip::None;
    if (blip == Blip::None || blip == Blip::Other || pict_.isEmpty()) return;
    const PictKind kind = blip == Blip::Png    ? PictKind::Png
                          : blip == Blip::Jpeg ? PictKind::Jpeg
                          : blip == Blip::Dib  ? PictKind::Dib
                          : blip == Blip::Wmf  ? PictKind::Wmf
                                               : PictKind::Emf;
    // the size the document asks for
    const qreal goalW = picWGoal_ > 0 ? TwipsToPx(picWGoal_) * qMax(picScaleX_, 1) / 100.0 : 0;
    const qreal goalH = picHGoal_ > 0 ? TwipsToPx(picHGoal_) * qMax(picScaleY_, 1) / 100.0 : 0;
    const QSize goal = goalW > 0 && goalH > 0 ? QSize(qRound(goalW), qRound(goalH)) : QSize();
    QImage image;
    QSizeF frame;  // the display size of an empty frame
    if (kind == PictKind::Wmf || kind == PictKind::Emf) {
        if (const RtfPictureDecoder& decode = PictureDecoder()) image = decode(pict_, kind, goal);
        const qint64 pixels = qint64(image.width()) * image.height();
        if (pixels > kMaxImagePixels || totalPixels_ + pixels > kMaxTotalPixels) image = QImage();
        if (image.isNull()) {
            // an empty frame of the picture's size holds its place and bytes
            image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0, 0, 0, 0));
            frame = goal.isValid() ? QSizeF(goal) : QSizeF(32, 32);
        }
    } else {
        QByteArray bytes = kind == PictKind::Dib ? BmpFromDib(pict_) : pict_;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, kind == PictKind::Png    ? "png"
                                     : kind == PictKind::Jpeg ? "jpeg"
                                                              : "bmp");
        const QSize size = reader.size();
        const qint64 pixels = qint64(size.width()) * size.height();
        if (!size.isValid() || pixels <= 0 || pixels > kMaxImagePixels ||
            totalPixels_ + pixels > kMaxTotalPixels)
            return;
        if (!reader.read(&image)) return;
    }
    totalPixels_ += qint64(image.width()) * image.height();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(pict_, QCryptographicHash::Md5).toHex());
    const QString name = QStringLiteral("rtfimage:") + hash;
    const QString data = QStringLiteral("rtfpict:") + hash;
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    doc_->addResource(QTextDocument::UserResource, QUrl(data), pict_);
    QTextImageFormat f;
    f.setName(name);
    f.setProperty(kPictDataProperty, data);
    f.setProperty(kPictKindProperty, int(kind));
    if (picW_ > 0) f.setProperty(kPictWProperty, picW_);
    if (picH_ > 0) f.setProperty(kPictHProperty, picH_);
    // the size the document asks for, when it is not the image's own at 96 dpi
    if (!frame.isEmpty()) {
        f.setWidth(frame.width());
        f.setHeight(frame.height());
    } else {
        if (goalW > 0 && qAbs(goalW - image.width()) > 0.01) f.setWidth(goalW);
        if (goalH > 0 && qAbs(goalH - image.height()) > 0.01) f.setHeight(goalH);
    }
    BeforeContent();
    FlushRun();
    cursor_.insertImage(f);
    blockHasContent_ = true;
}

// Control words of an old-style paragraph numbering (\pn); false for
// those that are not its own.
bool Reader::PnWord(State& s, const Word& w, int param) {
    switch (w.k) {
        case K::PnLvl:
            curPn_.kind = PnProps::Numbered;
            curPn_.level = quint8(Clamp(param, 1, 9));
            return true;
        case K::PnLvlBody:
            curPn_.kind = PnProps::Numbered;
            return true;
        case K::PnLvlBlt:
            curPn_.kind = PnProps::Bullet;
            return true;
        case K::PnLvlCont:
            curPn_.kind = PnProps::Continued;
            return true;
        case K::PnDec:
            curPn_.style = QTextListFormat::ListDecimal;
            return true;
        case K::PnUcLtr:
            curPn_.style = QTextListFormat::ListUpperAlpha;
            return true;
        case K::PnLcLtr:
            curPn_.style = QTextListFormat::ListLowerAlpha;
            return true;
        case K::PnUcRm:
            curPn_.style = QTextListFormat::ListUpperRoman;
            return true;
        case K::PnLcRm:
            curPn_.style = QTextListFormat::ListLowerRoman;
            return true;
        case K::PnStart:
            curPn_.start = Clamp(param, -32767, 32767);
            return true;
        case K::PnF:
            s.chr.font = param;  // the marker's font, for its text groups
            cpDirty_ = true;
            return true;
        case K::PnTxtA:
        case K::PnTxtB:
            s.dest = w.k == K::PnTxtA ? Dest::PnAfter : Dest::PnBefore;
            destText_.clear();
            return true;
        default:
            break;
    }
    return false;
}

// Control words of a picture; false for those that are not its own.
bool Reader::PictWord(const Word& w, int param) {
    switch (w.k) {
        case K::PngBlip:
            blip_ = Blip::Png;
            return true;
        case K::JpegBlip:
            blip_ = Blip::Jpeg;
            return true;
        case K::WmfBlip:
            blip_ = Blip::Wmf;
            return true;
        case K::EmfBlip:
            blip_ = Blip::Emf;
            return true;
        case K::DibBlip:
            blip_ = Blip::Dib;
            return true;
        case K::OtherBlip:
            blip_ = Blip::Other;
            pict_.clear();
            return true;
        case K::PicW:
            picW_ = Clamp(param, 0, 1 << 20);
            return true;
        case K::PicH:
            picH_ = Clamp(param, 0, 1 << 20);
            return true;
        case K::PicWGoal:
            picWGoal_ = Clamp(param, 0, 1 << 20);
            return true;
        case K::PicHGoal:
            picHGoal_ = Clamp(param, 0, 1 << 20);
            return true;
        case K::PicScaleX:
            picScaleX_ = Clamp(param, 1, 10000);
            return true;
        case K::PicScaleY:
            picScaleY_ = Clamp(param, 1, 10000);
            return true;
        default:
            break;
    }
    return false;
}

// Control words of document text; false for destinations not valid here.
bool Reader::TextWord(const Word& w, bool hasParam, int param) {
    State& s = top();
    CharProps& c = s.chr;
    ParaProps& pp = s.para;
    const quint8 on = !hasParam || param != 0;
    switch (w.k) {
        case K::Ansi:
            ansiCp_ = 1252;
            cpDirty_ = true;
            break;
        case K::Mac:
            ansiCp_ = 10000;
            cpDirty_ = true;
            break;
        case K::Pc:
            ansiCp_ = 437;
            cpDirty_ = true;
            break;
        case K::Pca:
            ansiCp_ = 850;
            cpDirty_ = true;
            break;
        case K::AnsiCpg:
            ansiCp_ = param > 0 ? Clamp(param, 1, 65535) : 1252;
            cpDirty_ = true;
            break;
        case K::Deff:
            deff_ = param;
            cpDirty_ = true;
            fmtDirty_ = true;
            runFormatValid_ = false;
            formatCache_.clear();
            break;
        case K::FontTbl:
            s.dest = Dest::FontTable;
            curFontActive_ = false;
            cpDirty_ = true;
            break;
        case K::ColorTbl:
            s.dest = Dest::ColorTable;
            colors_.clear();
            red_ = green_ = blue_ = 0;
            colorGiven_ = false;
            runFormatValid_ = false;
            formatCache_.clear();
            break;
        case K::ListTable:
            s.dest = Dest::ListTable;
            break;
        case K::ListOverrideTable:
            s.dest = Dest::OverrideTable;
            break;
        case K::Pn:
            s.dest = Dest::Pn;
            curPn_ = PnProps();
            break;
        case K::Pict:
            s.dest = Dest::Pict;
            blip_ = Blip::None;
            pict_.clear();
            nibble_ = -1;
            picW_ = picH_ = picWGoal_ = picHGoal_ = 0;
            picScaleX_ = picScaleY_ = 100;
            break;
        case K::Upr:
            s.dest = Dest::Upr;
            break;
        case K::ListText:
            s.dest = Dest::ListText;
            destText_.clear();
            break;
        case K::Par:
            Paragraph();
            break;
        case K::Line:
            AddChar(0x2028);
            break;
        case K::Tab:
            AddChar(u'\t');
            break;
        case K::Char:
            AddChar(w.ch);
            break;
        case K::Page:
        case K::Sect:
            // a break inside a paragraph ends it; after a paragraph end it adds nothing
            if (blockHasContent_) EndBlock();
            break;
        case K::Cell:
            Cell();
            break;
        case K::NestCell:
            NestCell();
            break;
        case K::Row:
            Row();
            break;
        case K::NestRow:
            NestRow();
            break;
        case K::NestTableProps:
            // a nested row's properties close it
            NestRow();
            SkipGroup();
            break;
        case K::Footnote:
            s.dest = Dest::Footnote;
            note_ = Note();
            note_.props = c;
            if (noteCount_ < (1 << 20)) ++noteCount_;
            break;
        case K::ChFtn:
            // the number of the footnote that follows
            Text(QString::number(noteCount_ + 1));
            break;
        case K::Plain:
            c = CharProps();
            fmtDirty_ = cpDirty_ = true;
            break;
        case K::F:
            c.font = param;
            fmtDirty_ = cpDirty_ = true;
            break;
        case K::B:
            c.bold = on;
            fmtDirty_ = true;
            break;
        case K::I:
            c.italic = on;
            fmtDirty_ = true;
            break;
        case K::Ul:
            c.underline = on ? QTextCharFormat::SingleUnderline : 0;
            fmtDirty_ = true;
            break;
        case K::UlDot:
            c.underline = on ? QTextCharFormat::DotLine : 0;
            fmtDirty_ = true;
            break;
        case K::UlDash:
            c.underline = on ? QTextCharFormat::DashUnderline : 0;
            fmtDirty_ = true;
            break;
        case K::UlDashDot:
            c.underline = on ? QTextCharFormat::DashDotLine : 0;
            fmtDirty_ = true;
            break;
        case K::UlDashDotDot:
            c.underline = on ? QTextCharFormat::DashDotDotLine : 0;
            fmtDirty_ = true;
            break;
        case K::UlWave:
            c.underline = on ? QTextCharFormat::WaveUnderline : 0;
            fmtDirty_ = true;
            break;
        case K::UlNone:
            c.underline = 0;
            fmtDirty_ = true;
            break;
        case K::Strike:
        case K::StrikeD:
            c.strike = on;
            fmtDirty_ = true;
            break;
        case K::Fs:
            c.halfPoints = hasParam ? Clamp(param, 0, 3276) : 24;
            fmtDirty_ = true;
            break;
        case K::Cf:
            c.fg = param;
            fmtDirty_ = true;
            break;
        case K::Cb:
            c.bg = param;
            fmtDirty_ = true;
            break;
        case K::Highlight:
            c.highlight = param;
            fmtDirty_ = true;
            break;
        case K::ChCbPat:
            c.shading = param;
            fmtDirty_ = true;
            break;
        case K::Super:
            c.vpos = 1;
            fmtDirty_ = true;
            break;
        case K::Sub:
            c.vpos = 2;
            fmtDirty_ = true;
            break;
        case K::NoSuperSub:
            c.vpos = 0;
            fmtDirty_ = true;
            break;
        case K::Caps:
            c.caps = on ? 1 : 0;
            fmtDirty_ = true;
            break;
        case K::SCaps:
            c.caps = on ? 2 : 0;
            fmtDirty_ = true;
            break;
        case K::V:
            c.hidden = on;
            fmtDirty_ = true;
            break;
        case K::Pard:
            pp = ParaProps();
            ++paraSerial_;
            break;
        case K::Ql:
            pp.align = 0;
            ++paraSerial_;
            break;
        case K::Qc:
            pp.align = Qt::AlignHCenter;
            ++paraSerial_;
            break;
        case K::Qr:
            pp.align = Qt::AlignRight;
            ++paraSerial_;
            break;
        case K::Qj:
            pp.align = Qt::AlignJustify;
            ++paraSerial_;
            break;
        case K::Li:
            pp.li = Clamp(param, -1 << 20, 1 << 20);
            pp.liSet = true;
            ++paraSerial_;
            break;
        case K::Ri:
            pp.ri = Clamp(param, -1 << 20, 1 << 20);
            ++paraSerial_;
            break;
        case K::Fi:
            pp.fi = Clamp(param, -1 << 20, 1 << 20);
            pp.fiSet = true;
            ++paraSerial_;
            break;
        case K::Sb:
            pp.sb = Clamp(param, -1 << 20, 1 << 20);
            ++paraSerial_;
            break;
        case K::Sa:
            pp.sa = Clamp(param, -1 << 20, 1 << 20);
            ++paraSerial_;
            break;
        case K::Sl:
            pp.sl = Clamp(param, -1 << 20, 1 << 20);
            ++paraSerial_;
            break;
        case K::SlMult:
            pp.slMult = on;
            ++paraSerial_;
            break;
        case K::InTbl:
            pp.itap = qMax<quint8>(pp.itap, 1);
            ++paraSerial_;
            break;
        case K::Itap:
            pp.itap = quint8(Clamp(param, 0, 255));
            ++paraSerial_;
            break;
        case K::Ls:
            pp.ls = param;
            ++paraSerial_;
            break;
        case K::Ilvl:
            pp.ilvl = Clamp(param, 0, 8);
            ++paraSerial_;
            break;
        default:
            return RowWord(w, param);
    }
    return true;
}

}  // namespace st::text::rtf::reader
