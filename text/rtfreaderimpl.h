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
#include <QTextTable>
#include <string_view>
#include <utility>
#include <vector>

#include "text/rtfcommon.h"
#include "text/rtfreader.h"
#include "text/rtfreaderwords.h"

class QTextDocument;

namespace st::text::rtf::reader {

constexpr int kMaxDepth = 1000;         // deeper groups keep their text, not their formatting
constexpr int kMaxNameLength = 256;     // font names
constexpr int kMaxDestText = 64;        // list labels, level texts, numbering texts
constexpr int kMaxTableSize = 1 << 16;  // fonts, colours, lists
constexpr int kMaxListItems = 1000;
constexpr int kMaxTableRows = 1000;  // Qt revisits every cell when a row joins
constexpr int kMaxColumns = 64;      // more than any word processor makes
constexpr int kMaxNotes = 64;        // footnotes waiting for their paragraph's end
constexpr int kMaxNoteLength = 4096;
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
    Footnote,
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
    bool slMult = false, liSet = false, fiSet = false;
    quint8 itap = 0;  // table depth: 1 in a table, 2 and more in nested ones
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

// What \trowd ... \cellx declare of a table row. Sides: top, left, bottom,
// right; the row's also inner horizontal and inner vertical.
struct BorderDef {
    qint8 style = -1;  // QTextFrameFormat::BorderStyle, -1: not given
    int width = 0;     // twips
    int color = -1;    // colour table index
};
struct CellDef {
    int right = 0;                  // twips from the left margin
    quint8 hmerge = 0, vmerge = 0;  // 1 the first of merged cells, 2 merged into it
    quint8 valign = 0;              // 0 top, 1 centre, 2 bottom
    int shading = -1;
    BorderDef border[4];
};
struct RowDef {
    std::vector<CellDef> cells;
    int gap = 0, left = 0, align = 0;
    BorderDef border[6];
};

// A footnote read, waiting for the end of its paragraph.
struct Note {
    QString mark;  // its automatic number, empty when it carries its own mark
    QString text;
    CharProps props;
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
    void RealizeBreak();
    void InsertShown(const QString& text);
    void EndBlock();
    bool Clean(QStringView s, QString* out);
    void ApplyBlock(const ParaProps& pp, const QString& listText, const CharProps& listTextProps);
    QPointer<QTextList>* ListFor(const ParaProps& pp, const QString& listText, QTextListFormat* lf,
                                 int* li, int* fi);
    int ItemNumber(const QTextList* list) const;
    QString ComputedLabel(const ParaProps& pp) const;
    void InsertLabel(const QString& label, const CharProps* props);
    void InsertHidden();
    void FinishPicture();
    bool NoteWord(const Word& w, int param);
    void FlushNotes();

    // tables (rtfreadercells.cpp)
    bool RowWord(const Word& w, int param);
    void SyncTable();
    void StartRow();
    void MapRow(std::vector<int>* first, std::vector<int>* last);
    void SplitColumn(int column, int boundary);
    void SetColumnWidths();
    void FormatRowCells(const std::vector<int>& first, const std::vector<int>& last);
    void EnterCell();
    void Cell();
    void FinishCell();
    void Row();
    void LeaveTable();
    void NestCell();
    void NestRow();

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
    int paraStart_ = 0;  // where the paragraph being read begins
    bool paraLabelled_ = false;

    // tables: the one being read, its columns' right boundaries (twips) and
    // the row being read, each of its cells by first and last column
    QPointer<QTextTable> table_;
    std::vector<int> bounds_;
    bool boundsGiven_ = false;  // the first row declared its cells: their widths are the columns'
    bool rowSpans_ = false;     // a cell spans rows: Qt adds no columns to such a table safely
    int tableLeft_ = 0;
    qint64 splitBudget_ = 0;
    bool rowOpen_ = false;
    std::vector<int> rowFirst_, rowLast_;
    int cell_ = 0;             // the row's cell the text goes to
    bool cellOpen_ = false;    // that cell has been entered
    bool cellJoined_ = false;  // it is merged into another: its text goes there
    bool joinTab_ = false;     // after a tab, when that one has text
    int pendingCells_ = 0;     // tabs owed before the next text: cells of a nested row
    bool nestRowEnded_ = false;
    ParaProps nestRowPara_;
    RowDef rowDef_;
    CellDef cellDef_;
    BorderDef* border_ = nullptr;  // the border \brdr words describe

    // footnotes
    std::vector<Note> notes_;
    Note note_;
    int noteCount_ = 0;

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
    QString listText_;  // the label the author's application showed
    CharProps listTextProps_, pendingListTextProps_;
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

}  // namespace st::text::rtf::reader
