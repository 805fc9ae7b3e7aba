#pragma once
// The control words the RTF reader knows.
#include <QtGlobal>
#include <string_view>
#include <unordered_map>

namespace st::text::rtf::reader {

enum class K : quint16 {
    None,
    SkipDest,
    Container,  // a destination whose content is read as it comes
    // document
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    Uc,
    U,
    Bin,
    Upr,
    Ud,
    // destinations we read
    FontTbl,
    ColorTbl,
    ListTable,
    ListOverrideTable,
    List,
    ListLevel,
    LevelText,
    ListOverride,
    Pn,
    PnTxtA,
    PnTxtB,
    Pict,
    ListText,
    Footnote,
    // font and colour tables
    F,
    FCharset,
    Cpg,
    Red,
    Green,
    Blue,
    // lists
    ListId,
    LevelNfc,
    LevelStartAt,
    Ls,
    Ilvl,
    PnLvl,
    PnLvlBody,
    PnLvlBlt,
    PnLvlCont,
    PnDec,
    PnUcLtr,
    PnLcLtr,
    PnUcRm,
    PnLcRm,
    PnStart,
    PnF,
    // pictures
    PngBlip,
    JpegBlip,
    OtherBlip,
    WmfBlip,
    EmfBlip,
    DibBlip,
    PicW,
    PicH,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    // text
    Par,
    Line,
    Tab,
    Page,
    Sect,
    Cell,
    NestCell,
    Row,
    NestRow,
    NestTableProps,
    Char,
    ChFtn,  // a footnote's automatic number
    // table rows: Word::ch carries a side or style where noted
    TrowD,
    CellX,
    ClMgf,
    ClMrg,
    ClVmgf,
    ClVmrg,
    ClVertAl,  // ch: 0 top, 1 centre, 2 bottom
    ClCbPat,
    TrGaph,
    TrLeft,
    TrAlign,     // ch: Qt::Alignment
    CellBorder,  // ch: BorderSide
    RowBorder,   // ch: BorderSide, 4 inner horizontal, 5 inner vertical
    ParaBorder,  // a paragraph's border: what follows is not a cell's
    BrdrStyle,   // ch: QTextFrameFormat::BorderStyle
    BrdrW,
    BrdrCf,
    // character formatting, Plain to V
    Plain,
    B,
    I,
    Ul,
    UlDot,
    UlDash,
    UlDashDot,
    UlDashDotDot,
    UlWave,
    UlNone,
    Strike,
    StrikeD,
    Fs,
    Cf,
    Cb,
    Highlight,
    ChCbPat,
    Super,
    Sub,
    NoSuperSub,
    Caps,
    SCaps,
    V,
    // paragraph formatting
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Sl,
    SlMult,
    InTbl,
    Itap,
};

struct Word {
    K k;
    char16_t ch = 0;  // K::Char: the character it stands for
};

// The control words by name.
const std::unordered_map<std::string_view, Word>& Words();

}  // namespace st::text::rtf::reader
