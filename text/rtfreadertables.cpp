// The RTF reader's header tables: the fonts and colours a document
// declares before its text.
#include "text/rtfreaderimpl.h"

namespace st::text::rtf {

// Turns a list item number into its label text by number format: 1 and 2 give upper and lower
// Roman numerals, 3 and 4 give upper and lower letters, 22 pads one digit with a zero, 23 and 255
// give no text, and any other format, or a number out of a format's range, gives plain decimal.
QString ListNumberText(int n, int nfc) {
    switch (nfc) {
        case 1:
        case 2:
            if (n > 0 && n < 4000) {
                // Greedy Roman conversion takes the largest value that still fits at each step,
                // with the subtractive pairs listed as values of their own. For example, 1994
                // becomes m, cm, xc, iv, which is "mcmxciv".
                static const std::pair<int, const char*> kParts[] = {
                    {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                    {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                    {5, "v"},    {4, "iv"},   {1, "i"}};
                QString s;
                for (const auto& [value, text] : kParts)
                    for (; n >= value; n -= value) s += QLatin1StringView(text);
                return nfc == 1 ? s.toUpper() : s;
            }
            break;
        case 3:
        case 4:
            // Letters repeat once per pass through the alphabet. For example, with format 4 and n
            // = 28, (27 % 26) gives 'b' and (27 / 26 + 1) gives 2 copies, so the label is "bb".
            // Numbers above 2600 fall back to decimal.
            if (n > 0 && n <= 26 * 100) {
                const QChar letter(char16_t((nfc == 3 ? u'A' : u'a') + (n - 1) % 26));
                return QString((n - 1) / 26 + 1, letter);
            }
            break;
        case 22:
            // Only 0 to 9 get the leading zero, so 7 gives "07" while 12 stays "12".
            return n >= 0 && n < 10 ? u'0' + QString::number(n) : QString::number(n);
        case 23:
        case 255:
            return QString();
        default:
            break;
    }
    return QString::number(n);
}

// Maps a number format to the nearest Qt list style; any format not listed here becomes decimal.
QTextListFormat::Style StyleOfNfc(int nfc) {
    switch (nfc) {
        case 1:
            return QTextListFormat::ListUpperRoman;
        case 2:
            return QTextListFormat::ListLowerRoman;
        case 3:
            return QTextListFormat::ListUpperAlpha;
        case 4:
            return QTextListFormat::ListLowerAlpha;
        case 23:
            return QTextListFormat::ListDisc;
        default:
            return QTextListFormat::ListDecimal;
    }
}

// Does not round-trip for every style: circle and square both give 23, and StyleOfNfc turns 23
// back into a disc.
int NfcOfStyle(QTextListFormat::Style style) {
    switch (style) {
        case QTextListFormat::ListDisc:
        case QTextListFormat::ListCircle:
        case QTextListFormat::ListSquare:
            return 23;
        case QTextListFormat::ListUpperRoman:
            return 1;
        case QTextListFormat::ListLowerRoman:
            return 2;
        case QTextListFormat::ListUpperAlpha:
            return 3;
        case QTextListFormat::ListLowerAlpha:
            return 4;
        default:
            return 0;
    }
}

}  // namespace st::text::rtf

namespace st::text::rtf::reader {

// An index outside the table gives an invalid QColor. So does an entry that was committed without
// any red, green or blue word.
QColor Reader::Color(int index) const {
    if (index < 0 || size_t(index) >= colors_.size()) return QColor();
    return colors_[size_t(index)];
}

// A list level's text read with its bytes kept as U+F0xx, in the level's
// font that came after it; its first character, the length, in UTF-16 units.
QString Reader::LevelTextInFont(const QString& raw, int font) const {
    // Picks the code page in this order: the font's \cpg, then charset 2 mapped to 28591, then any
    // charset other than 1. A font that is missing, or has none of these, uses the document's ANSI
    // code page.
    const auto f = fonts_.constFind(font);
    const SymbolFont symbol = f == fonts_.constEnd() ? SymbolFont::None : f->symbol;
    int cp = ansiCp_;
    if (f != fonts_.constEnd() && f->cpg > 0)
        cp = f->cpg;
    else if (f != fonts_.constEnd() && f->charset == 2)
        cp = 28591;
    else if (f != fonts_.constEnd() && f->charset >= 0 && f->charset != 1)
        cp = CodePageOfCharset(f->charset);
    // When the code page has no 256-entry table, bytes 0x80 to 0xFF stay as U+F0xx.
    const QString& table = SingleByteTable(cp);
    QString text;
    int length = -1, units = -1;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char16_t u = raw[i].unicode();
        // the first character is the length, the level numbers are 0..8
        const bool glyph = i > 0 && ((u >= 0xF020 && u <= 0xF0FF) || (u >= 0x20 && u < 0x80));
        if (glyph && symbol != SymbolFont::None) {
            const char32_t c = SymbolChar(symbol, u);
            // A symbol glyph can lie beyond the basic plane and then takes a surrogate pair.
            text += c > 0xFFFF ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
        } else if (u >= 0xF080 && u <= 0xF0FF && table.size() == 256) {
            text += table[u - 0xF000];
        } else if (u >= 0xF020 && u <= 0xF07F) {
            text += QChar(u - 0xF000);
        } else {
            text += QChar(u);
        }
        // Rewrites the length so it counts UTF-16 units. For example, with a length of 3 and one
        // glyph that needs a surrogate pair, the text holds 5 units after index 3, so the first
        // character becomes 4. When the length points past the end of raw, it is left unchanged.
        if (i == 0) length = text[0].unicode();
        if (i == length) units = int(text.size()) - 1;
    }
    // the length counts characters: a glyph beyond the basic plane takes two units
    if (units >= 0) text[0] = QChar(char16_t(units));
    return text;
}

// Each definition is stored at most once, because the active flag is cleared first. When the table
// is full, a new index is dropped, but an index that is already there is replaced.
void Reader::CommitFont() {
    if (!curFontActive_) return;
    curFontActive_ = false;
    if (fonts_.size() >= kMaxTableSize && !fonts_.contains(curFontIndex_)) return;
    // control characters are blanks, as the writer writes them
    for (QChar& c : curFont_.name)
        if (c.unicode() < 0x20) c = u' ';
    curFont_.name = curFont_.name.trimmed();
    curFont_.families = QStringList{curFont_.name};
    curFont_.symbol = SymbolFontOf(curFont_.name, curFont_.charset);
    fonts_.insert(curFontIndex_, curFont_);
    // Text already read may have used this font's code page and formats, so the cached code page
    // and character formats are invalidated.
    cpDirty_ = true;
    runFormatValid_ = false;
    formatCache_.clear();
}

void Reader::CommitColor() {
    // Past the cap, entries are not stored, so their indices resolve to an invalid colour in
    // Color.
    if (colors_.size() < size_t(kMaxTableSize))
        colors_.push_back(colorGiven_ ? QColor(red_, green_, blue_) : QColor());
    formatCache_.clear();
    // Resets the components so the next entry starts from nothing given.
    red_ = green_ = blue_ = 0;
    colorGiven_ = false;
}

// Control words of the font, colour and list tables; false for those that
// are not theirs.
bool Reader::TableWord(State& s, const Word& w, int param) {
    switch (s.dest) {
        case Dest::FontTable:
            switch (w.k) {
                case K::F:
                    // A new \f commits the previous font only if it has a non-blank name;
                    // otherwise that font is discarded by the reset below.
                    if (curFontActive_ && !curFont_.name.trimmed().isEmpty()) CommitFont();
                    curFont_ = FontDef();
                    curFontIndex_ = param;
                    curFontActive_ = true;
                    return true;
                case K::FCharset:
                    curFont_.charset = Clamp(param, 0, 255);
                    return true;
                case K::Cpg:
                    curFont_.cpg = Clamp(param, 0, 65535);
                    return true;
                default:
                    break;
            }
            break;
        case Dest::ColorTable:
            switch (w.k) {
                case K::Red:
                    red_ = Clamp(param, 0, 255);
                    colorGiven_ = true;
                    return true;
                case K::Green:
                    green_ = Clamp(param, 0, 255);
                    colorGiven_ = true;
                    return true;
                case K::Blue:
                    blue_ = Clamp(param, 0, 255);
                    colorGiven_ = true;
                    return true;
                default:
                    break;
            }
            break;
        case Dest::ListTable:
            if (w.k == K::List) {
                // The destination is changed on the group's own state, so closing the group
                // restores the outer destination.
                s.dest = Dest::List;
                curList_ = ListDef();
                curListId_ = 0;
                return true;
            }
            break;
        case Dest::List:
            if (w.k == K::ListId) {
                curListId_ = param;
                return true;
            }
            if (w.k == K::ListLevel) {
                s.dest = Dest::ListLevel;
                curLevel_ = LevelDef();
                return true;
            }
            break;
        case Dest::ListLevel:
            switch (w.k) {
                case K::LevelNfc:
                    curLevel_.nfc = Clamp(param, 0, 255);
                    return true;
                case K::LevelStartAt:
                    curLevel_.start = Clamp(param, -32767, 32767);
                    return true;
                case K::Li:
                    curLevel_.li = Clamp(param, -31680, 31680);
                    curLevel_.liSet = true;
                    return true;
                case K::Fi:
                    curLevel_.fi = Clamp(param, -31680, 31680);
                    curLevel_.fiSet = true;
                    return true;
                case K::F:
                    curLevel_.font = param;
                    return true;
                case K::LevelText:
                    s.dest = Dest::LevelText;
                    destText_.clear();
                    return true;
                default:
                    break;
            }
            break;
        case Dest::OverrideTable:
            if (w.k == K::ListOverride) {
                s.dest = Dest::Override;
                ovListId_ = ovLs_ = 0;
                return true;
            }
            break;
        case Dest::Override:
            // These words are recorded but the function still returns false for them.
            if (w.k == K::ListId) ovListId_ = param;
            if (w.k == K::Ls) ovLs_ = param;
            break;
        default:
            break;
    }
    return false;
}

}  // namespace st::text::rtf::reader
