// The RTF reader's keyword table: every control word and control symbol the reader knows, with
// its kind, the action it selects and the value it stands for when the input gives none. One
// table for the whole process, sorted by keyword (ordinal byte order, so control words are
// case-sensitive) when the program is built; FindKeyword looks a word up by bisection.
#pragma once

#include <span>
#include <string_view>

#include "System.h"

// What a keyword is.
enum TRVRTFKeywordType : Byte {
  rtf_kwd_Char,      // a character: Idx is the byte
  rtf_kwd_WideChar,  // a Unicode character (DefValue) with an 8-bit fallback (Idx, 0: none)
  rtf_kwd_Dest,      // a destination: Idx is a TRVRTFDestAction
  rtf_kwd_Prop,      // a property: Idx is a TRVRTFPropAction
  rtf_kwd_Spec       // a special keyword: Idx is a TRVRTFSpecAction
};

// Whether the reader delivers its pending text before a property keyword changes the records
// (only character properties do so; the paragraph marks have no effect on reading).
enum TRVRTFKeywordAffect : Byte { rtf_af_None, rtf_af_CharProp, rtf_af_ParaProp, rtf_af_BothProp };

// Special keywords.
enum TRVRTFSpecAction : Byte {
  rtf_spec_Bin,       // \bin: binary data follow
  rtf_spec_Hex,       // \': a hex byte follows
  rtf_spec_SkipDest   // \*: the group is skipped when the next control word is unknown
};

// Destination keywords. rtf_dst_Skip is shared by the destinations the reader ignores.
enum TRVRTFDestAction : Byte {
  rtf_dst_ShpPict, rtf_dst_NonShpPict, rtf_dst_Pict, rtf_dst_FontTbl, rtf_dst_StyleSheet, rtf_dst_ColorTbl,
  rtf_dst_BkmkStart, rtf_dst_Info, rtf_dst_Author, rtf_dst_Title, rtf_dst_DocComm, rtf_dst_Field,
  rtf_dst_FldInst, rtf_dst_FldRslt, rtf_dst_NestTableProps, rtf_dst_Header, rtf_dst_Footer, rtf_dst_HeaderL,
  rtf_dst_FooterL, rtf_dst_HeaderR, rtf_dst_FooterR, rtf_dst_HeaderF, rtf_dst_FooterF, rtf_dst_Footnote,
  rtf_dst_PNTextAfter, rtf_dst_PNTextBefore, rtf_dst_PN, rtf_dst_ListTable, rtf_dst_List, rtf_dst_ListName,
  rtf_dst_ListLevel, rtf_dst_LevelText, rtf_dst_LevelNumbers, rtf_dst_LOTable, rtf_dst_LO, rtf_dst_LOLevel,
  rtf_dst_Object, rtf_dst_ObjData, rtf_dst_Result, rtf_dst_Upr, rtf_dst_UD, rtf_dst_NoNestTables, rtf_dst_Skip
};

// Property keywords: keywords that share an action differ by their value.
enum TRVRTFPropAction : Byte {
  // character properties
  rtf_prop_Protect, rtf_prop_Bold, rtf_prop_Italic, rtf_prop_Strike, rtf_prop_Underline, rtf_prop_UnderlineType,
  rtf_prop_UnderlineColor, rtf_prop_CharBiDi, rtf_prop_CharScaleX, rtf_prop_CharSpacing, rtf_prop_SScript,
  rtf_prop_Up, rtf_prop_Down, rtf_prop_Caps, rtf_prop_FontSize, rtf_prop_Color, rtf_prop_CharBackColor,
  rtf_prop_Highlight, rtf_prop_Language, rtf_prop_Plain, rtf_prop_Font, rtf_prop_AssocFont,
  rtf_prop_SkipAnsiCount, rtf_prop_Hidden, rtf_prop_Charset,
  // document language and code page, Unicode characters
  rtf_prop_DefLanguage, rtf_prop_AnsiCodePage, rtf_prop_DefFont, rtf_prop_Unicode,
  // paragraph properties
  rtf_prop_LineSpacing, rtf_prop_LineSpacingMulti, rtf_prop_PageBreakBefore, rtf_prop_LeftIndent,
  rtf_prop_RightIndent, rtf_prop_FirstIndent, rtf_prop_Alignment, rtf_prop_ParaBiDi, rtf_prop_Pard,
  rtf_prop_SpaceBefore, rtf_prop_SpaceAfter, rtf_prop_ParaBackColor, rtf_prop_ParaForeColor, rtf_prop_Shading,
  rtf_prop_OutlineLevel, rtf_prop_KeepLines, rtf_prop_KeepNext, rtf_prop_WidowControl, rtf_prop_InTable,
  rtf_prop_NestingLevel, rtf_prop_ListOverride, rtf_prop_ListLevel, rtf_prop_NoTableEvents,
  // tabs
  rtf_prop_TabPos, rtf_prop_TabAlign, rtf_prop_TabLeader, rtf_prop_ListTab,
  // borders
  rtf_prop_CharBorder, rtf_prop_BorderStyle, rtf_prop_ParaBorderSide, rtf_prop_BorderWidth, rtf_prop_BorderColor,
  rtf_prop_BorderSpace, rtf_prop_RowBorderSide, rtf_prop_RowInnerBorder, rtf_prop_CellBorderSide,
  // section and document
  rtf_prop_Sectd, rtf_prop_Columns, rtf_prop_PageNumberX, rtf_prop_PageNumberY, rtf_prop_HeaderY,
  rtf_prop_FooterY, rtf_prop_DocWidowControl, rtf_prop_TitlePage, rtf_prop_PaperWidth, rtf_prop_PaperHeight,
  rtf_prop_LeftMargin, rtf_prop_RightMargin, rtf_prop_TopMargin, rtf_prop_BottomMargin, rtf_prop_PageNumberStart,
  rtf_prop_SectionBreak, rtf_prop_PageNumberFormat, rtf_prop_FacingPages, rtf_prop_MirrorMargins,
  rtf_prop_Landscape, rtf_prop_ViewScale, rtf_prop_ViewZoomKind, rtf_prop_Page, rtf_prop_SplitPageParagraph,
  rtf_prop_EndNote, rtf_prop_NoteCharacter, rtf_prop_NoteRestart,
  // colour table, font table
  rtf_prop_Red, rtf_prop_Green, rtf_prop_Blue, rtf_prop_FontFamily, rtf_prop_FontCodePage,
  // style sheet
  rtf_prop_ParaStyle, rtf_prop_CharStyle, rtf_prop_TableStyle, rtf_prop_SectStyle, rtf_prop_BasedOn,
  rtf_prop_StyleLink, rtf_prop_NextStyle, rtf_prop_Additive, rtf_prop_StyleHidden, rtf_prop_QuickAccess,
  // pictures and objects
  rtf_prop_PicW, rtf_prop_PicH, rtf_prop_PicScaleX, rtf_prop_PicScaleY, rtf_prop_PicWGoal, rtf_prop_PicHGoal,
  rtf_prop_WBMWidthBytes, rtf_prop_WBMBitsPixel, rtf_prop_WBMPlanes, rtf_prop_PicType, rtf_prop_WMetafile,
  rtf_prop_PicBmp, rtf_prop_ObjType, rtf_prop_ObjW, rtf_prop_ObjH,
  // old-style numbering
  rtf_prop_PNLevel, rtf_prop_PNHanging, rtf_prop_PNType, rtf_prop_PNBold, rtf_prop_PNItalic,
  rtf_prop_PNUnderline, rtf_prop_PNStrike, rtf_prop_PNColor, rtf_prop_PNFont, rtf_prop_PNFontSize,
  rtf_prop_PNIndent, rtf_prop_PNSpace, rtf_prop_PNAlign, rtf_prop_PNStart, rtf_prop_PNSecLevel,
  // list table and list override table
  rtf_prop_ListId, rtf_prop_ListSimple, rtf_prop_LevelStartAt, rtf_prop_LevelNfc, rtf_prop_LevelJc,
  rtf_prop_LevelOld, rtf_prop_LevelIndent, rtf_prop_LevelSpace, rtf_prop_LevelFollow, rtf_prop_LevelLegal,
  rtf_prop_LevelNoRestart, rtf_prop_LOCount, rtf_prop_LOStartAt, rtf_prop_LOFormat,
  // rows and cells
  rtf_prop_Row, rtf_prop_Cell, rtf_prop_LastRow, rtf_prop_Trowd, rtf_prop_RowAlign, rtf_prop_RowGapH,
  rtf_prop_RowLeft, rtf_prop_RowHeight, rtf_prop_RowHeading, rtf_prop_RowPaddL, rtf_prop_RowPaddR,
  rtf_prop_RowPaddT, rtf_prop_RowPaddB, rtf_prop_RowPaddFL, rtf_prop_RowPaddFR, rtf_prop_RowPaddFT,
  rtf_prop_RowPaddFB, rtf_prop_RowSpdL, rtf_prop_RowSpdR, rtf_prop_RowSpdT, rtf_prop_RowSpdB, rtf_prop_RowSpdFL,
  rtf_prop_RowSpdFR, rtf_prop_RowSpdFT, rtf_prop_RowSpdFB, rtf_prop_RowWidth, rtf_prop_RowWidthType,
  rtf_prop_RowKeep, rtf_prop_CellVMerge, rtf_prop_CellHMerge, rtf_prop_CellTextFlow, rtf_prop_CellWidth,
  rtf_prop_CellWidthType, rtf_prop_CellBackColor, rtf_prop_CellForeColor, rtf_prop_CellShading,
  rtf_prop_CellVAlign, rtf_prop_CellX, rtf_prop_EngineCellWidth, rtf_prop_EngineCellHeight,
  rtf_prop_EngineRowWidth, rtf_prop_EngineCellWidthTw, rtf_prop_EngineCellHeightTw, rtf_prop_EngineRowWidthTw
};

// One keyword of the table.
struct TRVRTFsymbol {
  // The control word without backslash; a control symbol is its one character.
  std::string_view Keyword;
  // A property's value when the input gives none (always, with UseDef); a wide character's
  // UTF-16 character.
  Integer DefValue;
  // The property always takes DefValue, whatever parameter the input gives.
  bool UseDef;
  TRVRTFKeywordType Kwd;
  // Read as a byte: the character, the fallback byte, or the action.
  Integer Idx;
  TRVRTFKeywordAffect AffectTo;
};

// The whole table in its sorted order.
std::span<const TRVRTFsymbol> RVRTFKeywordTable();
// The index in RVRTFKeywordTable of the entry whose keyword equals Keyword, or -1.
Integer FindKeyword(std::string_view Keyword);
