#pragma once
// The RTF reader's state, shared by its parts: the tokenizer and
// destinations (rtfreadertokens.cpp), the header tables
// (rtfreadertables.cpp) and the document builder (rtfreaderdocument.cpp).
// Private to text/.
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextList>
#include <QTextListFormat>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/rtfbaseline/rtfcommon.h"
#include "bench/rtfbaseline/rtfreader.h"
#include "bench/rtfbaseline/rtfreaderwords.h"

class QTextDocument;

namespace st::bench::rtf0::rtf::reader {

constexpr int kMaxDepth = 1000;         // deeper groups keep their text, not their formatting
constexpr int kMaxNameLength = 256;     // font names
constexpr int kMaxTableSize = 1 << 16;  // fonts, colours, lists
constexpr int kMaxListItems = 1000;
constexpr qint64 kMaxImagePixels = 16 << 20;
constexpr qint64 kMaxTotalPixels = 48 << 20;

// Destinations: what the text and the control words of a group are for.
enum class Dest : quint8 {
    Text,
    FontTable,
    ColorTable,
    ListTable,
    List,
    ListLevel,
    LevelText,
    OverrideTable,
    Override,
    Pn,
    PnBefore,
    PnAfter,
    Pict,
    Upr,
    UprChild,
    ListText,
};

struct CharProps {
    int font = -1;                                       // -1: the default font
    int halfPoints = 0;                                  // 0: not given
    int fg = -1, bg = -1, shading = -1, highlight = -1;  // colour table indices
    quint8 bold = 0, italic = 0, underline = 0, strike = 0, vpos = 0, caps = 0, hidden = 0;
    bool operator==(const CharProps&) const = default;
};

struct PnProps {
    enum Kind : quint8 { None, Numbered, Bullet, Continued };
    quint8 kind = None;
    quint8 level = 1;
    qint8 style = QTextListFormat::ListDecimal;
    int start = 1;
    QString before, after;
    bool operator==(const PnProps&) const = default;
};

struct ParaProps {
    int align = 0;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false, liSet = false, fiSet = false, inTable = false;
    int ls = 0, ilvl = 0;
    PnProps pn;
    bool operator==(const ParaProps&) const = default;
};

struct State {
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Text;
    quint8 uc = 1;
};

// Code pages of our own for bytes that are no code page's characters.
constexpr int kSymbolCp = 42;     // Symbol font glyph numbers
constexpr int kWingdingsCp = 43;  // Wingdings glyph numbers
constexpr int kRawCp = 44;        // bytes kept as U+F0xx until their font is known

struct FontDef {
    QString name;
    QStringList families;
    int charset = -1;
    int cpg = 0;
    SymbolFont symbol = SymbolFont::None;
};

struct LevelDef {
    int nfc = 0;
    int font = -1;
    int start = 1;
    int li = 0, fi = 0;
    bool liSet = false, fiSet = false;
    QString text;
};

struct ListDef {
    std::vector<LevelDef> levels;
};

// The registered decoder of metafiles (empty until one is set).
RtfPictureDecoder& PictureDecoderSlot();
const RtfPictureDecoder& PictureDecoder();

inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

class Reader {
  public:
    Reader(QTextCursor& cursor, const char* begin, const char* end, bool utf8, bool keepFinalBreak)
        : cursor_(cursor),
          doc_(cursor.document()),
          p_(reinterpret_cast<const uchar*>(begin)),
          end_(reinterpret_cast<const uchar*>(end)),
          utf8_(utf8),
          keepFinalBreak_(keepFinalBreak) {}

    void Run();

  private:
    State& top() { return stack_.back(); }
    Dest dest() const { return stack_.back().dest; }

    // tokenizer and destinations (rtfreadertokens.cpp)
    void OpenGroup();
    void CloseGroup();
    void PopState(bool finishDestination);
    void FinishDestination(State& inner, State& outer);
    void SkipGroup();
    void ControlToken();
    void Literal();
    void Span(const uchar* s, const uchar* e);
    void ControlWord(std::string_view name, bool hasParam, int param);
    void SkipBin(int n);
    void AddByte(uchar b);
    void FlushBytes();
    int CodePage();
    static bool IsGlyphCp(int cp);
    SymbolFont CurrentSymbolFont();
    void AddChar(char16_t c) { Text(QStringView(&c, 1)); }
    void Text(QStringView s);
    void Unicode(int n);
    void Hex(QStringView s);
    void HexBytes(const uchar* s, const uchar* e);

    // header tables (rtfreadertables.cpp)
    bool TableWord(State& s, const Word& w, int param);
    void CommitFont();
    void CommitColor();
    QColor Color(int index) const;
    QString LevelTextInFont(const QString& raw, int font) const;

    // document builder (rtfreaderdocument.cpp)
    bool TextWord(const Word& w, bool hasParam, int param);
    bool PnWord(State& s, const Word& w, int param);
    bool PictWord(const Word& w, int param);
    void TextToDocument(QStringView s);
    void AppendRun(QStringView s);
    void PrepareRun();
    void BeforeContent();
    void FlushRun();
    QTextCharFormat BuildCharFormat(const CharProps& p) const;
    void Paragraph();
    void EndBlock();
    void Cell();
    void Row();
    void ApplyBlock(const ParaProps& pp, const QString& listText);
    QPointer<QTextList>* ListFor(const ParaProps& pp, const QString& listText, QTextListFormat* lf,
                                 int* li, int* fi);
    void FinishPicture();

    QTextCursor& cursor_;
    QTextDocument* doc_;
    const uchar* p_;
    const uchar* end_;
    bool utf8_;
    bool keepFinalBreak_;
    bool finished_ = false;

    std::vector<State> stack_;
    int overflow_ = 0;  // groups opened beyond kMaxDepth
    bool star_ = false;
    int ucSkip_ = 0;
    char16_t pendingHigh_ = 0;

    int ansiCp_ = 1252;
    int deff_ = 0;
    int cp_ = 1252;
    bool cpDirty_ = true;

    QByteArray bytes_;
    QString decoded_;
    int bytesCp_ = 0;
    bool pendingLead_ = false;

    // the run of text waiting for one insertText
    QString run_;
    CharProps runProps_;
    QTextCharFormat runFormat_;
    bool runFormatValid_ = false;
    std::vector<std::pair<CharProps, QTextCharFormat>> formatCache_;
    bool fmtDirty_ = true;

    // paragraphs
    bool startedAtBlockStart_ = false;
    bool hostHasTextAfter_ = false;  // the read began before text of the host paragraph
    QTextBlockFormat hostFormat_;
    QPointer<QTextList> hostList_;
    bool blockOwned_ = false;    // the block was opened by this read
    bool pendingBreak_ = false;  // a paragraph end waiting for more content
    bool blockHasContent_ = false;
    bool blockFormatInherited_ = false;
    bool appliedValid_ = false;
    ParaProps applied_;
    ParaProps lastPara_;
    ParaProps pendingPara_;  // the format of the paragraph a pending break ends
    quint64 paraSerial_ = 1, lastParaSerial_ = 0;
    int pendingCells_ = 0;
    bool nestRowClosed_ = false;

    // tables
    QHash<int, FontDef> fonts_;
    FontDef curFont_;
    int curFontIndex_ = 0;
    bool curFontActive_ = false;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorGiven_ = false;

    // lists
    QHash<int, ListDef> lists_;
    QHash<int, int> overrides_;  // \ls -> \listid
    ListDef curList_;
    int curListId_ = 0;
    LevelDef curLevel_;
    int ovListId_ = 0, ovLs_ = 0;
    PnProps curPn_;
    QString destText_;
    QString listText_;  // the marker a list paragraph shows for readers without lists
    QString pendingListText_;
    QHash<qint64, QPointer<QTextList>> lsLists_;
    QPointer<QTextList> pnList_;
    QHash<const QTextList*, int> listItems_;
    PnProps pnListProps_;

    // pictures
    enum class Blip { None, Png, Jpeg, Dib, Wmf, Emf, Other };
    Blip blip_ = Blip::None;
    QByteArray pict_;
    int nibble_ = -1;
    int picW_ = 0, picH_ = 0, picWGoal_ = 0, picHGoal_ = 0, picScaleX_ = 100, picScaleY_ = 100;
    qint64 totalPixels_ = 0;
};

}  // namespace st::bench::rtf0::rtf::reader
