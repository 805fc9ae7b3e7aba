// The RTF reader's header tables: the fonts and colours a document
// declares before its text.
#include "bench/rtfbaseline/rtfreaderimpl.h"

namespace st::bench::rtf0::rtf::reader {

// An index outside the table, including the -1 CharProps uses for "none", gives an invalid QColor.
// So does an entry that was committed without components.
QColor Reader::Color(int index) const {
    if (index < 0 || size_t(index) >= colors_.size()) return QColor();
    return colors_[size_t(index)];
}

// A list level's text read with its bytes kept as U+F0xx, in the level's
// font that came after it.
QString Reader::LevelTextInFont(const QString& raw, int font) const {
    const auto f = fonts_.constFind(font);
    const SymbolFont symbol = f == fonts_.constEnd() ? SymbolFont::None : f->symbol;
    // The code page is picked in this order: the font's \cpg if positive; a fixed 28591 for
    // charset 2; the charset's code page for any other given charset except 1; otherwise the
    // document's ANSI code page. An unknown font index also falls back to the ANSI code page.
    int cp = ansiCp_;
    if (f != fonts_.constEnd() && f->cpg > 0)
        cp = f->cpg;
    else if (f != fonts_.constEnd() && f->charset == 2)
        cp = 28591;
    else if (f != fonts_.constEnd() && f->charset >= 0 && f->charset != 1)
        cp = CodePageOfCharset(f->charset);
    const QString& table = SingleByteTable(cp);
    QString text;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char16_t u = raw[i].unicode();
        // the first character is the length, the level numbers are 0..8
        const bool glyph = i > 0 && ((u >= 0xF020 && u <= 0xF0FF) || (u >= 0x20 && u < 0x80));
        if (glyph && symbol != SymbolFont::None) {
            const char32_t c = SymbolChar(symbol, u);
            text += c > 0xFFFF ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
        } else if (u >= 0xF080 && u <= 0xF0FF && table.size() == 256) {
            text += table[u - 0xF000];
        } else if (u >= 0xF020 && u <= 0xF07F) {
            text += QChar(u - 0xF000);
        } else {
            text += QChar(u);
        }
    }
    return text;
}

void Reader::CommitFont() {
    // The active flag is cleared first, so a font is committed at most once per \f.
    if (!curFontActive_) return;
    curFontActive_ = false;
    // Once the table is full, new indices are dropped, but an index already present may still be
    // redefined. insert replaces a duplicate index.
    if (fonts_.size() >= kMaxTableSize && !fonts_.contains(curFontIndex_)) return;
    curFont_.name = curFont_.name.trimmed();
    curFont_.families = QStringList{curFont_.name};
    curFont_.symbol = SymbolFontOf(curFont_.name, curFont_.charset);
    fonts_.insert(curFontIndex_, curFont_);
    // A redefined font may change the code page and formats of runs already in use, so the cached
    // code page and formats are invalidated.
    cpDirty_ = true;
    runFormatValid_ = false;
    formatCache_.clear();
}

void Reader::CommitColor() {
    // Each commit appends exactly one entry so later indices stay in place; an entry given no
    // components becomes an invalid QColor. Past kMaxTableSize nothing is appended, and Color
    // returns invalid for those indices.
    if (colors_.size() < size_t(kMaxTableSize))
        colors_.push_back(colorGiven_ ? QColor(red_, green_, blue_) : QColor());
    formatCache_.clear();
    // Components reset so the next entry does not inherit them.
    red_ = green_ = blue_ = 0;
    colorGiven_ = false;
}

// Control words of the font, colour and list tables; false for those that
// are not theirs.
bool Reader::TableWord(State& s, const Word& w, int param) {
    // Nested destinations are entered by rewriting s.dest; the caller's group handling restores
    // the outer one when the group closes.
    switch (s.dest) {
        case Dest::FontTable:
            switch (w.k) {
                case K::F:
                    // A new \f commits the previous font only if its name is not blank; a nameless
                    // font is discarded.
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
                    // Out-of-range parameters are clamped rather than rejected, for example a
                    // start of 40000 becomes 32767.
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
            // Both ids are recorded, but the function still returns false, so the caller goes on
            // handling the word as well.
            if (w.k == K::ListId) ovListId_ = param;
            if (w.k == K::Ls) ovLs_ = param;
            break;
        default:
            break;
    }
    return false;
}

}  // namespace st::bench::rtf0::rtf::reader
