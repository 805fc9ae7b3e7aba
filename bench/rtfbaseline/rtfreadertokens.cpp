// The RTF reader's tokenizer and destinations: groups and their states,
// control tokens, literals, hex and binary data, bytes decoded by their code
// page, \uN characters, and what a destination leaves when it closes.
#include <QStringDecoder>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "bench/rtfbaseline/rtfreaderimpl.h"
#include "text/codepage.h"

namespace st::bench::rtf0::rtf {

namespace {

// True for the code pages whose characters can take two bytes; AddByte tracks lead bytes only for
// these, and FlushBytes skips the per-byte table for them.
bool IsDbcs(int cp) {
    switch (cp) {
        case 932:
        case 936:
        case 949:
        case 950:
        case 10001:
        case 10002:
        case 10003:
        case 10008:
            return true;
        default:
            return false;
    }
}

bool IsLeadByte(int cp, uchar b) {
    // Pages 932 and 10001 have two lead ranges, so 0xA5 opens a two-byte character only under the
    // other listed pages, whose single range 0x81–0xFE includes it.
    if (cp == 932 || cp == 10001) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

// Gives the converter name to try first for a code page. The listed Mac double-byte pages reuse a
// Windows page's name, and any page not listed becomes "windows-" plus its number, so 1252 gives
// "windows-1252".
QByteArray DecoderName(int cp) {
    switch (cp) {
        case 874:
            return "windows-874";
        case 932:
        case 10001:
            return "windows-31j";
        case 936:
        case 10008:
            return "windows-936";
        case 949:
        case 10003:
            return "windows-949";
        case 950:
        case 10002:
            return "windows-950";
        case 437:
            return "IBM437";
        case 850:
            return "IBM850";
        case 10000:
            return "macintosh";
        case 10006:
            return "x-mac-greek";
        case 10007:
            return "x-mac-cyrillic";
        case 10029:
            return "x-mac-centraleurroman";
        case 10081:
            return "x-mac-turkish";
        default:
            return "windows-" + QByteArray::number(cp);
    }
}

// Decodes bytes of one code page. A few pages are handled directly, and the rest go through a
// per-thread cached QStringDecoder; when no converter opens, the bytes are read as Latin-1.
QString DecodeBytes(const QByteArray& bytes, int cp) {
    if (cp == 1251) return decodeCp1251(bytes);
    if (cp == 28591) return QString::fromLatin1(bytes);
    using reader::kSymbolCp, reader::kWingdingsCp, reader::kRawCp;
    if (cp == kSymbolCp || cp == kWingdingsCp)
        return SymbolText(cp == kSymbolCp ? SymbolFont::Symbol : SymbolFont::Wingdings,
                          QString::fromLatin1(bytes));
    if (cp == kRawCp) {
        // Raw bytes keep control bytes below 0x20 as they are and move every other byte to U+F000
        // plus the byte, so 0x41 becomes U+F041 and each byte stays one QChar.
        QString raw(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar b = uchar(bytes[i]);
            raw[i] = QChar(b < 0x20 ? char16_t(b) : char16_t(0xF000 + b));
        }
        return raw;
    }
    if (cp == 65001) return QString::fromUtf8(bytes);
    // ICU converters are slow to open: one set per thread, stateless so
    // they can be shared by every read.
    thread_local std::unordered_map<int, std::unique_ptr<QStringDecoder>> cache;
    // operator[] makes an empty slot on first use. A page whose converters both fail keeps its
    // invalid decoder in the slot, so later calls go straight to the Latin-1 fallback.
    auto& dec = cache[cp];
    if (!dec) {
        // Stateless keeps no partial sequence between calls, so one decoder can serve every flush.
        // If the first name is unknown, a "cp" name such as "cp437" is tried.
        dec = std::make_unique<QStringDecoder>(DecoderName(cp).constData(),
                                               QStringConverter::Flag::Stateless);
        if (!dec->isValid())
            dec = std::make_unique<QStringDecoder>(("cp" + QByteArray::number(cp)).constData(),
                                                   QStringConverter::Flag::Stateless);
    }
    if (!dec->isValid()) return QString::fromLatin1(bytes);
    return (*dec)(bytes);
}

bool IsAlpha(uchar c) {
    // OR-ing 0x20 folds ASCII capitals to small letters, so 'Q' (0x51) becomes 'q' (0x71). Bytes
    // from 0x80 up stay at 0x80 or above and never pass.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
bool IsDigit(uchar c) {
    return c >= '0' && c <= '9';
}
bool IsHex(uchar c) {
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

}  // namespace

// The characters of a single-byte code page's 256 bytes, empty if it is not
// one character per byte.
const QString& SingleByteTable(int cp) {
    // Built once per thread and code page, by decoding all 256 byte values in one call.
    thread_local std::unordered_map<int, QString> tables;
    auto it = tables.find(cp);
    if (it == tables.end()) {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i) all[i] = char(i);
        QString table = DecodeBytes(all, cp);
        // A page whose decoding is not one UTF-16 unit per byte is stored empty, so FlushBytes
        // uses DecodeBytes for it.
        if (table.size() != 256) table.clear();
        // The reference returned stays valid later on, because unordered_map does not move its
        // elements when it rehashes.
        it = tables.emplace(cp, table).first;
    }
    return it->second;
}

namespace reader {

// Reads tokens until the input ends or the outermost group closes. It then flushes pending bytes,
// a lone high surrogate and the last run, and settles the last paragraph's format against the host
// paragraph recorded before any insertion.
void Reader::Run() {
    startedAtBlockStart_ = cursor_.atBlockStart();
    hostHasTextAfter_ = !cursor_.atBlockEnd();
    hostFormat_ = cursor_.blockFormat();
    hostList_ = cursor_.block().textList();
    stack_.reserve(32);
    stack_.emplace_back();  // the document's group; p_ is past its brace
    // finished_ is set by PopState when the document's own group closes, so text after the final
    // brace is not read.
    while (p_ < end_ && !finished_) {
        switch (*p_) {
            case '{':
                ++p_;
                OpenGroup();
                break;
            case '}':
                ++p_;
                CloseGroup();
                break;
            case '\\':
                ControlToken();
                break;
            // Bare line ends carry no text; only a line end escaped with a backslash is a
            // paragraph.
            case '\r':
            case '\n':
                ++p_;
                break;
            default:
                Literal();
                break;
        }
    }
    FlushBytes();
    if (pendingHigh_) {
        pendingHigh_ = 0;
        Text(u"\uFFFD");
    }
    FlushRun();
    // A value inserted among others keeps the paragraph end it closes with.
    if (keepFinalBreak_ && pendingBreak_) BeforeContent();
    // The paragraph that holds the host's text after the insertion point is
    // still the host's and keeps its format; otherwise the last paragraph
    // takes its format when the read opened it or began at its start.
    if (hostHasTextAfter_) {
        if (blockOwned_) {
            cursor_.setBlockFormat(hostFormat_);
            // The host's list is given back the block when the insertion left it outside that
            // list.
            if (hostList_ && cursor_.block().textList() != hostList_)
                hostList_->add(cursor_.block());
        }
    } else if (blockOwned_ || startedAtBlockStart_) {
        // While a break is pending, the paragraph's format sits in pendingPara_; otherwise an open
        // paragraph with content uses lastPara_.
        if (pendingBreak_)
            ApplyBlock(pendingPara_, pendingListText_);
        else if (blockHasContent_)
            ApplyBlock(lastPara_, listText_);
    }
}

// Each group starts as a copy of its parent's state, so formatting set inside is undone when
// CloseGroup pops it. Beyond kMaxDepth nothing is pushed: overflow_ counts the unpushed levels so
// their closing braces are matched to them and not to real states.
void Reader::OpenGroup() {
    FlushBytes();
    ucSkip_ = 0;
    star_ = false;
    if (overflow_ > 0 || int(stack_.size()) >= kMaxDepth) {
        ++overflow_;
        return;
    }
    State s = stack_.back();
    if (s.dest == Dest::Upr) s.dest = Dest::UprChild;
    stack_.push_back(std::move(s));
}

void Reader::CloseGroup() {
    FlushBytes();
    ucSkip_ = 0;
    star_ = false;
    // An unpushed level closes before any real state.
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    PopState(true);
}

// Popping the document's own group ends the read instead of emptying the stack, so stack_ keeps at
// least one state. After a pop the cached format and code page are marked stale, since the outer
// group may use another font.
void Reader::PopState(bool finishDestination) {
    if (stack_.size() <= 1) {
        finished_ = true;
        return;
    }
    // FinishDestination gets both the closing state and its parent, so a destination commits only
    // where it is properly nested.
    if (finishDestination) FinishDestination(stack_[stack_.size() - 1], stack_[stack_.size() - 2]);
    stack_.pop_back();
    fmtDirty_ = true;
    cpDirty_ = true;
    ++paraSerial_;
}

// Moves what a closing destination collected into its parent. destText_ becomes level text,
// numbering text before or after, or list text; finished fonts, list levels, lists and overrides
// go into their tables. Each case checks the parent's destination, so a \listlevel outside \list
// adds nothing.
void Reader::FinishDestination(State& inner, State& outer) {
    switch (inner.dest) {
        case Dest::FontTable:
            // The table's last font may lack its closing ';', so it is committed here if it has a
            // name.
            if (curFontActive_ && !curFont_.name.trimmed().isEmpty()) CommitFont();
            // A font's own group closing inside the table keeps the font active; only leaving the
            // table ends it.
            if (outer.dest != Dest::FontTable) curFontActive_ = false;
            break;
        case Dest::LevelText:
            if (outer.dest == Dest::ListLevel) curLevel_.text = destText_;
            break;
        case Dest::ListLevel:
            // At most nine levels are kept per list. The level text is read raw because its font
            // comes after it, so it is decoded here with the level's font.
            if (outer.dest == Dest::List && curList_.levels.size() < 9) {
                curLevel_.text = LevelTextInFont(curLevel_.text, curLevel_.font);
                curList_.levels.push_back(curLevel_);
            }
            break;
        case Dest::List:
            // kMaxTableSize bounds both tables, and entries past it are dropped.
            if (outer.dest == Dest::ListTable && lists_.size() < kMaxTableSize)
                lists_.insert(curListId_, curList_);
            break;
        case Dest::Override:
            if (outer.dest == Dest::OverrideTable && overrides_.size() < kMaxTableSize)
                overrides_.insert(ovLs_, ovListId_);
            break;
        case Dest::PnBefore:
            if (outer.dest == Dest::Pn) curPn_.before = destText_;
            break;
        case Dest::ListText:
            if (outer.dest == Dest::Text) listText_ = destText_.trimmed();
            break;
        case Dest::PnAfter:
            if (outer.dest == Dest::Pn) curPn_.after = destText_;
            break;
        case Dest::Pn:
            if (outer.dest == Dest::Text) outer.para.pn = curPn_;
            break;
        case Dest::Pict:
            // A hidden picture is read but not inserted.
            if (outer.dest == Dest::Text && !outer.chr.hidden) FinishPicture();
            break;
        default:
            break;
    }
}

// Skips the rest of the current group, which holds nothing we read.
void Reader::SkipGroup() {
    // Counts braces from 1, because the group's opening brace was already read. Escaped characters
    // such as \{ are stepped over so they do not change the depth.
    int depth = 1;
    while (p_ < end_) {
        const uchar c = *p_++;
        if (c == '\\') {
            if (p_ >= end_) break;
            if (!IsAlpha(*p_)) {
                ++p_;
                continue;
            }
            const uchar* w = p_;
            while (p_ < end_ && IsAlpha(*p_)) ++p_;
            // \binN is followed by N raw bytes that may hold braces, so they are jumped over
            // rather than scanned.
            const bool bin = p_ - w == 3 && std::memcmp(w, "bin", 3) == 0;
            if (p_ < end_ && *p_ == '-') ++p_;
            qint64 n = 0;
            while (p_ < end_ && IsDigit(*p_)) {
                // The count stops growing at 2^30, and the jump is also capped at the input's end.
                if (n < (1 << 30)) n = n * 10 + (*p_ - '0');
                ++p_;
            }
            if (p_ < end_ && *p_ == ' ') ++p_;
            if (bin) p_ += qMin<qint64>(n, end_ - p_);
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) break;
        }
    }
    ucSkip_ = 0;
    star_ = false;
    // A group past the depth limit never had a state of its own, so only the overflow count drops.
    if (overflow_ > 0)
        --overflow_;
    else
        PopState(false);
}

void Reader::ControlToken() {
    const uchar* s = p_ + 1;
    // A backslash as the input's last byte ends the read.
    if (s >= end_) {
        p_ = end_;
        return;
    }
    const uchar n = *s;
    if (IsAlpha(n)) {
        const uchar* w = s;
        while (s < end_ && IsAlpha(*s)) ++s;
        // Names longer than 32 letters are looked up by their first 32.
        const std::string_view name(reinterpret_cast<const char*>(w),
                                    size_t(qMin<qsizetype>(s - w, 32)));
        bool hasParam = false;
        bool negative = false;
        qint64 value = 0;
        // A '-' counts as a sign only when a digit follows it.
        if (s + 1 < end_ && *s == '-' && IsDigit(s[1])) {
            negative = true;
            ++s;
        }
        while (s < end_ && IsDigit(*s)) {
            hasParam = true;
            // Digits are still consumed after the value passes the limit, and the clamp below caps
            // it, so \fs99999999999 gives 2147483647.
            if (value < 0x7FFFFFFF) value = value * 10 + (*s - '0');
            ++s;
        }
        // One space after the word is its delimiter and belongs to the word.
        if (s < end_ && *s == ' ') ++s;
        p_ = s;
        value = qMin<qint64>(value, 0x7FFFFFFF);
        const int param = int(negative ? -value : value);
        if (ucSkip_ > 0) {
            // an ANSI stand-in for the preceding \u: one character whatever it is
            --ucSkip_;
            star_ = false;
            // A \bin read as a fallback still has its data jumped over, so those bytes are not
            // read as tokens.
            if (name == "bin" && hasParam) p_ += qMin<qint64>(qMax(param, 0), end_ - p_);
            return;
        }
        // Pending bytes are decoded before the word can change the font and so the code page.
        FlushBytes();
        ControlWord(name, hasParam, param);
        return;
    }
    if (n == '\'') {
        ++s;
        int v = 0, digits = 0;
        // At most two hex digits are taken. "\'4" before a non-hex byte gives 0x04, and "\'" with
        // no digits adds nothing.
        while (digits < 2 && s < end_ && IsHex(*s)) {
            const uchar h = *s++;
            v = v * 16 + (IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
            ++digits;
        }
        p_ = s;
        star_ = false;
        if (ucSkip_ > 0) {
            --ucSkip_;
            return;
        }
        if (digits > 0) AddByte(uchar(v));
        return;
    }
    // A control symbol is the single character after the backslash.
    p_ = s + 1;
    if (ucSkip_ > 0) {
        --ucSkip_;
        star_ = false;
        return;
    }
    // \* marks the next control word: if the reader does not know it, ControlWord skips its group.
    if (n == '*') {
        star_ = true;
        return;
    }
    star_ = false;
    switch (n) {
        case '~':
            AddChar(0x00A0);
            break;
        case '-':
            AddChar(0x00AD);
            break;
        case '_':
            AddChar(0x2011);
            break;
        case '{':
        case '}':
        case '\\':
            AddChar(n);
            break;
        case '\t':
            AddChar(u'\t');
            break;
        case '\r':
        case '\n':
            if (dest() == Dest::Text) Paragraph();  // a backslash before a line end is \par
            break;
        default:
            break;  // \: \| and unknown symbols carry no text
    }
}

void Reader::Literal() {
    // Handles bytes outside control tokens. ASCII runs go to Span whole; bytes from 0x80 up are
    // buffered for decoding by code page, or decoded at once as UTF-8 when utf8_ is set.
    const uchar c = *p_;
    if (ucSkip_ > 0) {
        ++p_;
        // In UTF-8 input one fallback character may be several bytes, so its continuation bytes
        // are skipped with it.
        if (c >= 0x80 && utf8_)
            while (p_ < end_ && (*p_ & 0xC0) == 0x80) ++p_;
        --ucSkip_;
        return;
    }
    if (c < 0x80) {
        // After a lead byte, an ASCII byte from 0x40 up is the second half of that character, not
        // text of its own.
        if (pendingLead_ && c >= 0x40 && !bytes_.isEmpty()) {
            // a double-byte character's trail byte written as itself
            ++p_;
            AddByte(c);
            return;
        }
        // The run stops at a brace, a backslash, a high byte, or a control byte other than tab.
        const uchar* q = p_;
        while (q < end_ &&
               ((*q >= 0x20 && *q < 0x80 && *q != '\\' && *q != '{' && *q != '}') || *q == '\t'))
            ++q;
        if (q == p_) {
            ++p_;  // other control bytes carry no text
            return;
        }
        // Buffered bytes go out first so the text stays in input order.
        FlushBytes();
        star_ = false;
        Span(p_, q);
        p_ = q;
        return;
    }
    star_ = false;
    if (utf8_) {
        const uchar* q = p_;
        while (q < end_ && *q >= 0x80) ++q;
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(p_), q - p_);
        p_ = q;
        Text(s);
    } else {
        ++p_;
        AddByte(c);
    }
}

// Adds a run of ASCII text to the current destination. In body text it is appended to run_ without
// decoding; under a symbol font, though, each letter is a glyph byte and goes through AddByte.
void Reader::Span(const uchar* s, const uchar* e) {
    switch (dest()) {
        case Dest::Text:
            // With a high surrogate waiting, the run falls through to Text, which first writes
            // U+FFFD for it.
            if (pendingHigh_) break;
            if (top().chr.hidden) return;
            if (IsGlyphCp(CodePage())) {
                for (; s < e; ++s) AddByte(*s);
                return;
            }
            BeforeContent();
            PrepareRun();
            run_.append(QLatin1StringView(reinterpret_cast<const char*>(s), e - s));
            blockHasContent_ = true;
            return;
        case Dest::Pict:
            HexBytes(s, e);
            return;
        case Dest::ColorTable:
            // Only the ';' separators matter here: each one commits a colour.
            for (; s < e; ++s)
                if (*s == ';') CommitColor();
            return;
        case Dest::FontTable:
            // Font names fall through to Text, which gathers them up to ';'.
            break;
        default:
            if (IsGlyphCp(CodePage())) {
                // letters of a symbol font are glyph numbers like any byte
                for (; s < e; ++s) AddByte(*s);
                return;
            }
            break;
    }
    Text(QString::fromLatin1(reinterpret_cast<const char*>(s), e - s));
}

// Packs hex digits two at a time into pict_ and skips any other byte, such as whitespace. nibble_
// keeps a first digit across calls, so "4" and "1" in separate runs still give 0x41. Pictures of
// kind Other are not collected.
void Reader::HexBytes(const uchar* s, const uchar* e) {
    if (blip_ == Blip::Other) return;
    for (; s < e; ++s) {
        const uchar h = *s;
        int v;
        if (h >= '0' && h <= '9')
            v = h - '0';
        else if ((h | 0x20) >= 'a' && (h | 0x20) <= 'f')
            v = (h | 0x20) - 'a' + 10;
        else
            continue;
        if (nibble_ < 0) {
            nibble_ = v;
        } else {
            pict_.append(char(nibble_ * 16 + v));
            nibble_ = -1;
        }
    }
}

void Reader::Hex(QStringView s) {
    // Text that reaches a picture as decoded characters is narrowed back to Latin-1 and read as
    // hex.
    const QByteArray latin = s.toLatin1();
    HexBytes(reinterpret_cast<const uchar*>(latin.constData()),
             reinterpret_cast<const uchar*>(latin.constData()) + latin.size());
}

void Reader::SkipBin(int n) {
    // N is capped at zero below and at the input's end above. The bytes are kept only inside a
    // picture that is being collected and that has a state of its own.
    const qint64 len = qMin<qint64>(qMax(n, 0), end_ - p_);
    if (dest() == Dest::Pict && overflow_ == 0 && blip_ != Blip::Other)
        pict_.append(reinterpret_cast<const char*>(p_), len);
    p_ += len;
}

bool Reader::IsGlyphCp(int cp) {
    return cp == kSymbolCp || cp == kWingdingsCp;
}

SymbolFont Reader::CurrentSymbolFont() {
    const int cp = CodePage();
    return cp == kSymbolCp      ? SymbolFont::Symbol
           : cp == kWingdingsCp ? SymbolFont::Wingdings
                                : SymbolFont::None;
}

// Chooses the code page for bytes in the current destination: level text is read raw, the font
// table uses the font being defined, and elsewhere the group's font, or else the default font,
// decides. Outside the font table the result is cached in cp_ until cpDirty_ is set.
int Reader::CodePage() {
    const FontDef* f = nullptr;
    if (dest() == Dest::LevelText) return kRawCp;  // its font comes after it
    if (dest() == Dest::FontTable) {
        if (!curFontActive_) return ansiCp_;
        f = &curFont_;
    } else {
        if (!cpDirty_) return cp_;
        const int index = top().chr.font >= 0 ? top().chr.font : deff_;
        const auto it = fonts_.constFind(index);
        if (it != fonts_.constEnd()) f = &*it;
    }
    // Order of choice: symbol font, then an explicit \cpg, then the charset. Charset 1, fonts
    // without a charset and fonts not in the table keep the document's ANSI page.
    int cp = ansiCp_;
    if (f && f->symbol != SymbolFont::None)
        cp = f->symbol == SymbolFont::Symbol ? kSymbolCp : kWingdingsCp;
    else if (f && f->cpg > 0)
        cp = f->cpg;
    else if (f && f->charset == 2)
        cp = 28591;  // a picture font of its own: its bytes as they are
    else if (f && f->charset >= 0 && f->charset != 1)
        cp = CodePageOfCharset(f->charset);
    if (dest() != Dest::FontTable) {
        cp_ = cp;
        cpDirty_ = false;
    }
    return cp;
}

void Reader::AddByte(uchar b) {
    // The code page is fixed by a buffer's first byte, so a font change must flush first.
    if (bytes_.isEmpty()) {
        bytesCp_ = CodePage();
        pendingLead_ = false;
    }
    bytes_.append(char(b));
    // pendingLead_ turns on at a lead byte and off at the byte after it. Under 932, 0x82 sets it,
    // 0xA0 clears it, and a further 0x82 sets it again.
    if (IsDbcs(bytesCp_)) pendingLead_ = !pendingLead_ && IsLeadByte(bytesCp_, b);
}

void Reader::FlushBytes() {
    if (bytes_.isEmpty()) return;
    // Single-byte pages are decoded through the per-byte table; pages that are double-byte or have
    // no usable table go through DecodeBytes. decoded_ is a member reused across flushes.
    const QString* table = IsDbcs(bytesCp_) ? nullptr : &rtf::SingleByteTable(bytesCp_);
    if (table && !table->isEmpty()) {
        decoded_.resize(bytes_.size());
        for (qsizetype i = 0; i < bytes_.size(); ++i) decoded_[i] = (*table)[uchar(bytes_[i])];
    } else {
        decoded_ = DecodeBytes(bytes_, bytesCp_);
    }
    // bytes_ is cleared before Text is called; otherwise Text would flush the same bytes again.
    bytes_.clear();
    pendingLead_ = false;
    Text(decoded_);
}

// Routes decoded text by destination: body text to the document, names and ';' separators in the
// font table, capped marker text for lists and numbering, hex for pictures. Other destinations
// drop it.
void Reader::Text(QStringView s) {
    if (!bytes_.isEmpty()) FlushBytes();
    if (pendingHigh_) {
        // pendingHigh_ is cleared before the nested call, so U+FFFD is written once and the call
        // does not recurse again.
        pendingHigh_ = 0;
        Text(u"\uFFFD");
    }
    switch (dest()) {
        case Dest::Text:
            TextToDocument(s);
            break;
        case Dest::FontTable:
            for (QChar c : s) {
                if (c == u';')
                    CommitFont();
                else if (curFontActive_ && curFont_.name.size() < kMaxNameLength)
                    curFont_.name += c;
            }
            break;
        case Dest::ColorTable:
            for (QChar c : s)
                if (c == u';') CommitColor();
            break;
        case Dest::LevelText:
        case Dest::PnBefore:
        case Dest::PnAfter:
        case Dest::ListText:
            // The cap is checked before appending, so 60 units plus a 10-unit piece gives 70, and
            // any later piece is dropped.
            if (destText_.size() < 64) destText_ += s.left(64);
            break;
        case Dest::Pict:
            Hex(s);
            break;
        default:
            break;
    }
}

void Reader::Unicode(int n) {
    ucSkip_ = top().uc;
    if (n < 0) n += 65536;
    if (n < 0 || n > 0x10FFFF) n = 0xFFFD;
    // a symbol font's glyph by its private-use alias; outside one, most
    // likely the Symbol font's
    if (n >= 0xF020 && n <= 0xF0FF && dest() != Dest::LevelText) {
        const SymbolFont font = CurrentSymbolFont();
        n = int(SymbolChar(font == SymbolFont::None ? SymbolFont::Symbol : font, uint(n)));
    }
    // Above U+FFFF the character goes out as a surrogate pair in one call.
    if (n > 0xFFFF) {
        const char16_t pair[2] = {QChar::highSurrogate(char32_t(n)),
                                  QChar::lowSurrogate(char32_t(n))};
        Text(QStringView(pair, 2));
        return;
    }
    const char16_t u = char16_t(n);
    if (QChar::isHighSurrogate(u)) {
        if (pendingHigh_) Text(u"\uFFFD");  // clears the earlier one
        pendingHigh_ = u;
        return;
    }
    if (QChar::isLowSurrogate(u)) {
        // A low half with nothing before it becomes U+FFFD.
        if (!pendingHigh_) {
            Text(u"\uFFFD");
            return;
        }
        const char16_t pair[2] = {pendingHigh_, u};
        pendingHigh_ = 0;
        Text(QStringView(pair, 2));
        return;
    }
    Text(QStringView(&u, 1));
}

void Reader::ControlWord(std::string_view name, bool hasParam, int param) {
    const bool starred = star_;
    star_ = false;
    const auto& words = Words();
    const auto it = words.find(name);
    if (it == words.end()) {
        if (starred) SkipGroup();
        return;
    }
    const Word& w = it->second;
    if (w.k == K::SkipDest) {
        SkipGroup();
        return;
    }
    // A container's content is read as it comes, so the word itself does nothing.
    if (w.k == K::Container) return;
    State& s = top();
    // Words every destination understands.
    switch (w.k) {
        case K::U:
            Unicode(param);
            return;
        case K::Uc:
            if (overflow_ == 0) s.uc = quint8(Clamp(param, 0, 16));
            return;
        case K::Bin:
            SkipBin(param);
            return;
        default:
            break;
    }
    const bool isDest = w.k == K::ListText || w.k == K::FontTbl || w.k == K::ColorTbl ||
                        w.k == K::ListTable || w.k == K::ListOverrideTable || w.k == K::List ||
                        w.k == K::ListLevel || w.k == K::LevelText || w.k == K::ListOverride ||
                        w.k == K::Pn || w.k == K::PnTxtA || w.k == K::PnTxtB || w.k == K::Pict ||
                        w.k == K::Upr || w.k == K::Ud;
    if (overflow_ > 0) {
        // Too deep to keep a state: text and breaks only.
        if (isDest || starred)
            SkipGroup();
        else if (s.dest == Dest::Text &&
                 (w.k == K::Par || w.k == K::Line || w.k == K::Tab || w.k == K::Char ||
                  w.k == K::Cell || w.k == K::NestCell || w.k == K::Row))
            TextWord(w, hasParam, param);
        return;
    }
    switch (s.dest) {
        case Dest::FontTable:
        case Dest::ColorTable:
        case Dest::ListTable:
        case Dest::List:
        case Dest::ListLevel:
        case Dest::OverrideTable:
        case Dest::Override:
            if (TableWord(s, w, param)) return;
            break;
        case Dest::Pn:
            if (PnWord(s, w, param)) return;
            break;
        case Dest::ListText:
        case Dest::PnBefore:
        case Dest::PnAfter:
            if (w.k == K::F) {  // a marker in a symbol font
                s.chr.font = param;
                cpDirty_ = true;
                return;
            }
            break;
        case Dest::Pict:
            if (PictWord(w, param)) return;
            break;
        case Dest::UprChild:
            if (w.k == K::Ud) {
                s.dest = Dest::Text;  // the Unicode version of what the group holds
                return;
            }
            SkipGroup();
            return;
        case Dest::Upr:
            return;
        case Dest::Text:
            if (TextWord(w, hasParam, param)) return;
            break;
        default:
            break;
    }
    if (isDest || starred) SkipGroup();
}

}  // namespace reader

}  // namespace st::bench::rtf0::rtf
