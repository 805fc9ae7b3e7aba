#pragma once
// The control words the RTF reader knows.
#include <QtGlobal>
#include <string_view>
#include <unordered_map>

namespace st::bench::rtf0::rtf::reader {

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
    // character formatting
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

}  // namespace st::bench::rtf0::rtf::reader
