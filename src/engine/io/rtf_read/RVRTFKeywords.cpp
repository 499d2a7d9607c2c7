// The keyword table is written in groups that belong together and sorted by the compiler, which
// also checks that no keyword appears twice; readers never sort or lock anything at run time. The
// lookup is a bisection over the sorted table, kept fast (the reader looks up every control word
// of its input) by comparing packed keywords and by starting from the entries of the first byte.
#include "RVRTFKeywords.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Entry makers. Prop: takes the parameter, or Def without one. Fixed: always Value. The "Char"
// forms mark character properties, which make the reader deliver its pending text first.
constexpr TRVRTFsymbol Ch(std::string_view kw, Integer byte) {
  // The byte to put out travels in the fifth field, the one that holds the action code for
  // destinations and properties, so that field can be read only after the keyword type in the
  // fourth. Ch("tab", 9) becomes {"tab", 0, false, rtf_kwd_Char, 9, rtf_af_None}.
  return {kw, 0, false, rtf_kwd_Char, byte, rtf_af_None};
}
// Both number fields are in use here: the code point sits where other entries keep their default
// parameter, and the 8-bit fallback where they keep their action. For "emdash" these are 0x2014
// and 151; the four zero-width entries give 0 as their fallback.
constexpr TRVRTFsymbol Wide(std::string_view kw, Integer codePoint, Integer fallback) {
  return {kw, codePoint, false, rtf_kwd_WideChar, fallback, rtf_af_None};
}
constexpr TRVRTFsymbol Spec(std::string_view kw, TRVRTFSpecAction action) {
  return {kw, 0, false, rtf_kwd_Spec, action, rtf_af_None};
}
// Several keywords may share one action, as the many rtf_dst_Skip entries do. Only the keyword
// itself has to be unique in the table.
constexpr TRVRTFsymbol Dest(std::string_view kw, TRVRTFDestAction action) {
  return {kw, 0, false, rtf_kwd_Dest, action, rtf_af_None};
}
// The default of 0 suits words such as "li", where a missing number means none. A word that means
// something else when it stands alone has to pass its own value, as "sl" does with 240 and "b"
// with 1.
constexpr TRVRTFsymbol Prop(std::string_view kw, TRVRTFPropAction action, Integer def = 0) {
  return {kw, def, false, rtf_kwd_Prop, action, rtf_af_None};
}
constexpr TRVRTFsymbol Fixed(std::string_view kw, TRVRTFPropAction action, Integer value) {
  // The third field, true here and false in Prop, is what tells a fixed value from a default. One
  // action can be fed by both kinds: "pnlvl" passes on its parameter or 1, while "pnlvlblt" gives
  // rtf_prop_PNLevel the value 11 whatever number follows it.
  return {kw, value, true, rtf_kwd_Prop, action, rtf_af_None};
}
constexpr TRVRTFsymbol CharProp(std::string_view kw, TRVRTFPropAction action, Integer def = 0) {
  // The last field is the only difference from Prop. A new keyword that changes how characters
  // look belongs here or in CharFixed; made with Prop, it would lack the mark that has the pending
  // text delivered before the change.
  return {kw, def, false, rtf_kwd_Prop, action, rtf_af_CharProp};
}
// Serves words that name one state of a character property: "ulnone" always gives
// rtf_prop_Underline a 0, whereas "ul" takes its parameter and means 1 without one.
constexpr TRVRTFsymbol CharFixed(std::string_view kw, TRVRTFPropAction action, Integer value) {
  return {kw, value, true, rtf_kwd_Prop, action, rtf_af_CharProp};
}

// A plain array first: deducing a std::array of some 400 entries is beyond some compilers'
// template nesting limits.
constexpr TRVRTFsymbol RVRTFUnsortedKeywordList[] = {
    // characters
    Ch("tab", 9), Ch("par", 10), Ch("sect", 10), Ch("\n", 10), Ch("\r", 10), Ch("line", 13), Ch("\\", 92),
    Ch("{", 123), Ch("}", 125), Ch("~", 160),
    // Unicode characters with their 8-bit fallbacks
    Wide("zwbo", 0x200C, 0), Wide("zwnj", 0x200C, 0), Wide("zwj", 0x200D, 0), Wide("zwnbo", 0x200D, 0),
    Wide("emspace", 0x2003, 32), Wide("enspace", 0x2002, 32), Wide("qmspace", 0x2005, 32),
    Wide("_", 0x2011, 45), Wide("-", 0x00AD, 173), Wide("lquote", 0x2018, 145), Wide("rquote", 0x2019, 146),
    Wide("ldblquote", 0x201C, 147), Wide("rdblquote", 0x201D, 148), Wide("bullet", 0x2022, 149),
    Wide("endash", 0x2013, 150), Wide("emdash", 0x2014, 151),
    // special keywords
    Spec("bin", rtf_spec_Bin), Spec("'", rtf_spec_Hex), Spec("*", rtf_spec_SkipDest),
    // destinations
    Dest("shppict", rtf_dst_ShpPict), Dest("nonshppict", rtf_dst_NonShpPict), Dest("pict", rtf_dst_Pict),
    Dest("fonttbl", rtf_dst_FontTbl), Dest("stylesheet", rtf_dst_StyleSheet), Dest("colortbl", rtf_dst_ColorTbl),
    Dest("bkmkstart", rtf_dst_BkmkStart), Dest("info", rtf_dst_Info), Dest("author", rtf_dst_Author),
    Dest("title", rtf_dst_Title), Dest("doccomm", rtf_dst_DocComm), Dest("field", rtf_dst_Field),
    Dest("fldinst", rtf_dst_FldInst), Dest("fldrslt", rtf_dst_FldRslt),
    Dest("nesttableprops", rtf_dst_NestTableProps), Dest("header", rtf_dst_Header), Dest("footer", rtf_dst_Footer),
    Dest("headerl", rtf_dst_HeaderL), Dest("footerl", rtf_dst_FooterL), Dest("headerr", rtf_dst_HeaderR),
    Dest("footerr", rtf_dst_FooterR), Dest("headerf", rtf_dst_HeaderF), Dest("footerf", rtf_dst_FooterF),
    Dest("footnote", rtf_dst_Footnote), Dest("pntxta", rtf_dst_PNTextAfter), Dest("pntxtb", rtf_dst_PNTextBefore),
    Dest("pn", rtf_dst_PN), Dest("listtable", rtf_dst_ListTable), Dest("list", rtf_dst_List),
    Dest("listname", rtf_dst_ListName), Dest("listlevel", rtf_dst_ListLevel), Dest("leveltext", rtf_dst_LevelText),
    Dest("levelnumbers", rtf_dst_LevelNumbers), Dest("listoverridetable", rtf_dst_LOTable),
    Dest("listoverride", rtf_dst_LO), Dest("lfolevel", rtf_dst_LOLevel), Dest("object", rtf_dst_Object),
    Dest("objdata", rtf_dst_ObjData), Dest("result", rtf_dst_Result), Dest("upr", rtf_dst_Upr),
    Dest("ud", rtf_dst_UD),
    Dest("buptim", rtf_dst_Skip), Dest("comment", rtf_dst_Skip), Dest("creatim", rtf_dst_Skip),
    Dest("ftncn", rtf_dst_Skip), Dest("ftnsep", rtf_dst_Skip), Dest("ftnsepc", rtf_dst_Skip),
    Dest("keywords", rtf_dst_Skip), Dest("listtext", rtf_dst_Skip), Dest("nonesttables", rtf_dst_NoNestTables),
    Dest("operator", rtf_dst_Skip), Dest("pntext", rtf_dst_Skip), Dest("printim", rtf_dst_Skip),
    Dest("private1", rtf_dst_Skip), Dest("revtim", rtf_dst_Skip), Dest("rxe", rtf_dst_Skip),
    Dest("subject", rtf_dst_Skip), Dest("tc", rtf_dst_Skip),
    // character properties
    CharProp("protect", rtf_prop_Protect, 1), CharProp("b", rtf_prop_Bold, 1), CharProp("i", rtf_prop_Italic, 1),
    CharProp("strike", rtf_prop_Strike, 1), CharProp("ul", rtf_prop_Underline, 1),
    CharFixed("ulnone", rtf_prop_Underline, 0),
    CharProp("uld", rtf_prop_UnderlineType, 3), CharProp("uldash", rtf_prop_UnderlineType, 5),
    CharProp("uldashd", rtf_prop_UnderlineType, 9), CharProp("uldashdd", rtf_prop_UnderlineType, 11),
    CharProp("uldb", rtf_prop_UnderlineType, 2), CharProp("ulldash", rtf_prop_UnderlineType, 7),
    CharProp("ulth", rtf_prop_UnderlineType, 1), CharProp("ulthd", rtf_prop_UnderlineType, 4),
    CharProp("ulthdash", rtf_prop_UnderlineType, 6), CharProp("ulthdashd", rtf_prop_UnderlineType, 10),
    CharProp("ulthdashdd", rtf_prop_UnderlineType, 12), CharProp("ulthldash", rtf_prop_UnderlineType, 8),
    CharProp("ulc", rtf_prop_UnderlineColor), CharFixed("ltrch", rtf_prop_CharBiDi, 1),
    CharFixed("rtlch", rtf_prop_CharBiDi, 2), CharProp("charscalex", rtf_prop_CharScaleX, 100),
    CharProp("expndtw", rtf_prop_CharSpacing), CharFixed("sub", rtf_prop_SScript, 1),
    CharFixed("super", rtf_prop_SScript, 2), CharFixed("nosupersub", rtf_prop_SScript, 0),
    CharProp("up", rtf_prop_Up, 6), CharProp("dn", rtf_prop_Down, 6), CharProp("caps", rtf_prop_Caps, 1),
    CharProp("fs", rtf_prop_FontSize, 24), CharProp("cf", rtf_prop_Color), CharProp("chcbpat", rtf_prop_CharBackColor),
    CharProp("highlight", rtf_prop_Highlight), CharProp("lang", rtf_prop_Language), CharProp("plain", rtf_prop_Plain),
    CharProp("f", rtf_prop_Font), CharProp("af", rtf_prop_AssocFont), CharProp("uc", rtf_prop_SkipAnsiCount, 1),
    CharProp("v", rtf_prop_Hidden, 1), CharProp("fcharset", rtf_prop_Charset),
    // document language and code page
    Prop("deflang", rtf_prop_DefLanguage), Prop("ansicpg", rtf_prop_AnsiCodePage), Prop("deff", rtf_prop_DefFont),
    Prop("u", rtf_prop_Unicode),
    // paragraph properties
    Prop("sl", rtf_prop_LineSpacing, 240), Prop("slmult", rtf_prop_LineSpacingMulti, 1),
    Prop("pagebb", rtf_prop_PageBreakBefore, 1), Prop("li", rtf_prop_LeftIndent), Prop("ri", rtf_prop_RightIndent),
    Prop("fi", rtf_prop_FirstIndent), Fixed("qc", rtf_prop_Alignment, 2), Fixed("ql", rtf_prop_Alignment, 0),
    Fixed("qr", rtf_prop_Alignment, 1), Fixed("qj", rtf_prop_Alignment, 3), Fixed("qd", rtf_prop_Alignment, 4),
    Fixed("ltrpar", rtf_prop_ParaBiDi, 1), Fixed("rtlpar", rtf_prop_ParaBiDi, 2), Prop("pard", rtf_prop_Pard),
    Prop("sb", rtf_prop_SpaceBefore), Prop("sa", rtf_prop_SpaceAfter), Prop("cbpat", rtf_prop_ParaBackColor),
    Prop("cfpat", rtf_prop_ParaForeColor), Prop("shading", rtf_prop_Shading),
    Prop("outlinelevel", rtf_prop_OutlineLevel, -1), Fixed("keep", rtf_prop_KeepLines, 1),
    Fixed("keepn", rtf_prop_KeepNext, 1), Fixed("nowidctlpar", rtf_prop_WidowControl, 2),
    Fixed("widctlpar", rtf_prop_WidowControl, 1), Prop("intbl", rtf_prop_InTable),
    Prop("itap", rtf_prop_NestingLevel, 1), Prop("ls", rtf_prop_ListOverride, 1), Prop("ilvl", rtf_prop_ListLevel, 1),
    Prop("absnoovrlp", rtf_prop_NoTableEvents),
    // tabs
    Prop("tx", rtf_prop_TabPos), Fixed("tqr", rtf_prop_TabAlign, 1), Fixed("tqc", rtf_prop_TabAlign, 2),
    Fixed("tqdec", rtf_prop_TabAlign, 3), Fixed("tldot", rtf_prop_TabLeader, 1),
    Fixed("tlmdot", rtf_prop_TabLeader, 2), Fixed("tlhyph", rtf_prop_TabLeader, 3),
    Fixed("tlul", rtf_prop_TabLeader, 4), Fixed("tlth", rtf_prop_TabLeader, 4), Fixed("tleq", rtf_prop_TabLeader, 5),
    Prop("jclisttab", rtf_prop_ListTab),
    // borders: the styles take the values of TRVRTFBorderType
    Fixed("chbrdr", rtf_prop_CharBorder, 0),
    Fixed("brdrnone", rtf_prop_BorderStyle, 0), Fixed("brdrs", rtf_prop_BorderStyle, 1),
    Fixed("brdrth", rtf_prop_BorderStyle, 2), Fixed("brdrsh", rtf_prop_BorderStyle, 3),
    Fixed("brdrdb", rtf_prop_BorderStyle, 4), Fixed("brdrdot", rtf_prop_BorderStyle, 5),
    Fixed("brdrdash", rtf_prop_BorderStyle, 6), Fixed("brdrhair", rtf_prop_BorderStyle, 7),
    Fixed("brdrdashsm", rtf_prop_BorderStyle, 8), Fixed("brdrdashd", rtf_prop_BorderStyle, 9),
    Fixed("brdrdashdd", rtf_prop_BorderStyle, 10), Fixed("brdrtriple", rtf_prop_BorderStyle, 11),
    Fixed("brdrtnthsg", rtf_prop_BorderStyle, 12), Fixed("brdrthtnsg", rtf_prop_BorderStyle, 13),
    Fixed("brdrtnthtnsg", rtf_prop_BorderStyle, 14), Fixed("brdrtnthmg", rtf_prop_BorderStyle, 15),
    Fixed("brdrthtnmg", rtf_prop_BorderStyle, 16), Fixed("brdrtnthtnmg", rtf_prop_BorderStyle, 17),
    Fixed("brdrtnthlg", rtf_prop_BorderStyle, 18), Fixed("brdrthtnlg", rtf_prop_BorderStyle, 19),
    Fixed("brdrtnthtnlg", rtf_prop_BorderStyle, 20), Fixed("brdrwavy", rtf_prop_BorderStyle, 21),
    Fixed("brdrwavydb", rtf_prop_BorderStyle, 22), Fixed("brdrdashdotstr", rtf_prop_BorderStyle, 23),
    Fixed("brdremboss", rtf_prop_BorderStyle, 24), Fixed("brdrengrave", rtf_prop_BorderStyle, 25),
    Fixed("brdrinset", rtf_prop_BorderStyle, 26), Fixed("brdroutset", rtf_prop_BorderStyle, 27),
    Fixed("brdrl", rtf_prop_ParaBorderSide, 0), Fixed("brdrt", rtf_prop_ParaBorderSide, 1),
    Fixed("brdrr", rtf_prop_ParaBorderSide, 2), Fixed("brdrb", rtf_prop_ParaBorderSide, 3),
    Fixed("box", rtf_prop_ParaBorderSide, 4), Prop("brdrw", rtf_prop_BorderWidth, 1),
    Prop("brdrcf", rtf_prop_BorderColor), Prop("brsp", rtf_prop_BorderSpace),
    Fixed("trbrdrl", rtf_prop_RowBorderSide, 0), Fixed("trbrdrt", rtf_prop_RowBorderSide, 1),
    Fixed("trbrdrr", rtf_prop_RowBorderSide, 2), Fixed("trbrdrb", rtf_prop_RowBorderSide, 3),
    Fixed("trbrdrh", rtf_prop_RowInnerBorder, 0), Fixed("trbrdrv", rtf_prop_RowInnerBorder, 0),
    Fixed("clbrdrl", rtf_prop_CellBorderSide, 0), Fixed("clbrdrt", rtf_prop_CellBorderSide, 1),
    Fixed("clbrdrr", rtf_prop_CellBorderSide, 2), Fixed("clbrdrb", rtf_prop_CellBorderSide, 3),
    // section and document
    Prop("sectd", rtf_prop_Sectd), Prop("cols", rtf_prop_Columns, 1), Prop("pgnx", rtf_prop_PageNumberX),
    Prop("pgny", rtf_prop_PageNumberY), Prop("headery", rtf_prop_HeaderY, 720), Prop("footery", rtf_prop_FooterY, 720),
    Prop("widowctrl", rtf_prop_DocWidowControl, 1), Prop("titlepg", rtf_prop_TitlePage, 1),
    Prop("paperw", rtf_prop_PaperWidth, 12240), Prop("paperh", rtf_prop_PaperHeight, 15840),
    Prop("margl", rtf_prop_LeftMargin, 1800), Prop("margr", rtf_prop_RightMargin, 1800),
    Prop("margt", rtf_prop_TopMargin, 1440), Prop("margb", rtf_prop_BottomMargin, 1440),
    Prop("pgnstart", rtf_prop_PageNumberStart, 1), Fixed("sbknone", rtf_prop_SectionBreak, 0),
    Fixed("sbkcol", rtf_prop_SectionBreak, 1), Fixed("sbkeven", rtf_prop_SectionBreak, 2),
    Fixed("sbkodd", rtf_prop_SectionBreak, 3), Fixed("sbkpage", rtf_prop_SectionBreak, 4),
    Fixed("pgndec", rtf_prop_PageNumberFormat, 0), Fixed("pgnucrm", rtf_prop_PageNumberFormat, 1),
    Fixed("pgnlcrm", rtf_prop_PageNumberFormat, 2), Fixed("pgnucltr", rtf_prop_PageNumberFormat, 3),
    Fixed("pgnlcltr", rtf_prop_PageNumberFormat, 4), Fixed("facingp", rtf_prop_FacingPages, 1),
    Fixed("margmirror", rtf_prop_MirrorMargins, 1), Fixed("landscape", rtf_prop_Landscape, 1),
    Prop("viewscale", rtf_prop_ViewScale, 100), Prop("viewzk", rtf_prop_ViewZoomKind), Prop("page", rtf_prop_Page),
    Prop("spltpgpar", rtf_prop_SplitPageParagraph, 1), Prop("ftnalt", rtf_prop_EndNote),
    Prop("chftn", rtf_prop_NoteCharacter), Fixed("ftnrstcont", rtf_prop_NoteRestart, 0),
    Fixed("ftnrestart", rtf_prop_NoteRestart, 0), Fixed("ftnrstpg", rtf_prop_NoteRestart, 1),
    // colour table, font table
    Prop("red", rtf_prop_Red), Prop("green", rtf_prop_Green), Prop("blue", rtf_prop_Blue),
    Fixed("fnil", rtf_prop_FontFamily, 0), Fixed("froman", rtf_prop_FontFamily, 1),
    Fixed("fswiss", rtf_prop_FontFamily, 2), Fixed("fmodern", rtf_prop_FontFamily, 3),
    Fixed("fscript", rtf_prop_FontFamily, 4), Fixed("fdecor", rtf_prop_FontFamily, 5),
    Fixed("ftech", rtf_prop_FontFamily, 6), Fixed("fbidi", rtf_prop_FontFamily, 7), Prop("cpg", rtf_prop_FontCodePage),
    // style sheet
    Prop("s", rtf_prop_ParaStyle), CharProp("cs", rtf_prop_CharStyle), Prop("ts", rtf_prop_TableStyle),
    Prop("ds", rtf_prop_SectStyle), Prop("sbasedon", rtf_prop_BasedOn), Prop("slink", rtf_prop_StyleLink),
    Prop("snext", rtf_prop_NextStyle), Prop("additive", rtf_prop_Additive), Prop("shidden", rtf_prop_StyleHidden),
    Prop("sqformat", rtf_prop_QuickAccess),
    // pictures (the types take the values of TRVRTFPictureType) and objects (of TRVRTFObjectType)
    Prop("picw", rtf_prop_PicW), Prop("pich", rtf_prop_PicH), Prop("picscalex", rtf_prop_PicScaleX, 100),
    Prop("picscaley", rtf_prop_PicScaleY, 100), Prop("picwgoal", rtf_prop_PicWGoal),
    Prop("pichgoal", rtf_prop_PicHGoal), Prop("wbmwidthbytes", rtf_prop_WBMWidthBytes),
    Prop("wbmbitspixel", rtf_prop_WBMBitsPixel, 1), Prop("wbmplanes", rtf_prop_WBMPlanes, 1),
    Fixed("emfblip", rtf_prop_PicType, 0), Fixed("pngblip", rtf_prop_PicType, 1),
    Fixed("jpegblip", rtf_prop_PicType, 2), Fixed("macpict", rtf_prop_PicType, 3),
    Fixed("pmmetafile", rtf_prop_PicType, 4), Fixed("dibitmap", rtf_prop_PicType, 6),
    Fixed("wbitmap", rtf_prop_PicType, 7), Prop("wmetafile", rtf_prop_WMetafile, 1),
    Prop("picbmp", rtf_prop_PicBmp, 1),
    Fixed("objemb", rtf_prop_ObjType, 0), Fixed("objlink", rtf_prop_ObjType, 1),
    Fixed("objautlink", rtf_prop_ObjType, 2), Fixed("objsub", rtf_prop_ObjType, 3),
    Fixed("objpub", rtf_prop_ObjType, 4), Fixed("objicemb", rtf_prop_ObjType, 5),
    Fixed("objhtml", rtf_prop_ObjType, 6), Fixed("objocx", rtf_prop_ObjType, 7), Prop("objw", rtf_prop_ObjW),
    Prop("objh", rtf_prop_ObjH),
    // old-style numbering
    Prop("pnlvl", rtf_prop_PNLevel, 1), Fixed("pnlvlblt", rtf_prop_PNLevel, 11),
    Fixed("pnlvlbody", rtf_prop_PNLevel, 10), Prop("pnhang", rtf_prop_PNHanging, 1),
    Fixed("pndec", rtf_prop_PNType, 1), Fixed("pnlcltr", rtf_prop_PNType, 2), Fixed("pnucltr", rtf_prop_PNType, 3),
    Fixed("pnlcrm", rtf_prop_PNType, 4), Fixed("pnucrm", rtf_prop_PNType, 5), Prop("pnb", rtf_prop_PNBold, 1),
    Prop("pni", rtf_prop_PNItalic, 1), Prop("pnul", rtf_prop_PNUnderline, 1), Prop("pnuld", rtf_prop_PNUnderline, 1),
    Prop("pnuldb", rtf_prop_PNUnderline, 1), Prop("pnuldash", rtf_prop_PNUnderline, 1),
    Prop("pnuldashd", rtf_prop_PNUnderline, 1), Prop("pnuldashdd", rtf_prop_PNUnderline, 1),
    Prop("pnulhair", rtf_prop_PNUnderline, 1), Prop("pnulth", rtf_prop_PNUnderline, 1),
    Prop("pnulw", rtf_prop_PNUnderline, 1), Prop("pnulwave", rtf_prop_PNUnderline, 1),
    Fixed("pnulnone", rtf_prop_PNUnderline, 0), Prop("pnstrike", rtf_prop_PNStrike, 1), Prop("pncf", rtf_prop_PNColor),
    Prop("pnf", rtf_prop_PNFont), Prop("pnfs", rtf_prop_PNFontSize), Prop("pnindent", rtf_prop_PNIndent),
    Prop("pnsp", rtf_prop_PNSpace), Fixed("pnqc", rtf_prop_PNAlign, 2), Fixed("pnql", rtf_prop_PNAlign, 0),
    Fixed("pnqr", rtf_prop_PNAlign, 1), Prop("pnstart", rtf_prop_PNStart, 1), Prop("pnseclvl", rtf_prop_PNSecLevel, 1),
    // lists
    Prop("listid", rtf_prop_ListId), Prop("listsimple", rtf_prop_ListSimple, 1),
    Prop("levelstartat", rtf_prop_LevelStartAt, 1), Prop("levelnfc", rtf_prop_LevelNfc),
    Prop("leveljc", rtf_prop_LevelJc), Prop("levelold", rtf_prop_LevelOld, 1), Prop("levelindent", rtf_prop_LevelIndent),
    Prop("levelspace", rtf_prop_LevelSpace), Prop("levelfollow", rtf_prop_LevelFollow),
    Prop("levellegal", rtf_prop_LevelLegal, 1), Prop("levelnorestart", rtf_prop_LevelNoRestart, 1),
    Prop("listoverridecount", rtf_prop_LOCount), Prop("listoverridestartat", rtf_prop_LOStartAt, 1),
    Fixed("listoverrideformat", rtf_prop_LOFormat, 1),
    // rows and cells
    Fixed("row", rtf_prop_Row, 0), Fixed("nestrow", rtf_prop_Row, 1), Fixed("cell", rtf_prop_Cell, 0),
    Fixed("nestcell", rtf_prop_Cell, 1), Fixed("lastrow", rtf_prop_LastRow, 0), Prop("trowd", rtf_prop_Trowd),
    Fixed("trql", rtf_prop_RowAlign, 0), Fixed("trqr", rtf_prop_RowAlign, 1), Fixed("trqc", rtf_prop_RowAlign, 2),
    Prop("trgaph", rtf_prop_RowGapH), Prop("trleft", rtf_prop_RowLeft), Prop("trrh", rtf_prop_RowHeight),
    Prop("trhdr", rtf_prop_RowHeading, 1), Prop("trpaddl", rtf_prop_RowPaddL), Prop("trpaddr", rtf_prop_RowPaddR),
    Prop("trpaddt", rtf_prop_RowPaddT), Prop("trpaddb", rtf_prop_RowPaddB), Prop("trpaddfl", rtf_prop_RowPaddFL),
    Prop("trpaddfr", rtf_prop_RowPaddFR), Prop("trpaddft", rtf_prop_RowPaddFT), Prop("trpaddfb", rtf_prop_RowPaddFB),
    Prop("trspdl", rtf_prop_RowSpdL), Prop("trspdr", rtf_prop_RowSpdR), Prop("trspdt", rtf_prop_RowSpdT),
    Prop("trspdb", rtf_prop_RowSpdB), Prop("trspdfl", rtf_prop_RowSpdFL), Prop("trspdfr", rtf_prop_RowSpdFR),
    Prop("trspdft", rtf_prop_RowSpdFT), Prop("trspdfb", rtf_prop_RowSpdFB), Prop("trwWidth", rtf_prop_RowWidth),
    Prop("trftsWidth", rtf_prop_RowWidthType), Prop("trkeep", rtf_prop_RowKeep),
    Fixed("clvmgf", rtf_prop_CellVMerge, 1), Fixed("clvmrg", rtf_prop_CellVMerge, 2),
    Fixed("clmgf", rtf_prop_CellHMerge, 1), Fixed("clmrg", rtf_prop_CellHMerge, 2),
    Fixed("cltxtbrl", rtf_prop_CellTextFlow, 1), Fixed("cltxbtlr", rtf_prop_CellTextFlow, 2),
    Prop("clwWidth", rtf_prop_CellWidth), Prop("clftsWidth", rtf_prop_CellWidthType),
    Prop("clcbpat", rtf_prop_CellBackColor), Prop("clcbpatraw", rtf_prop_CellBackColor),
    Prop("clcfpat", rtf_prop_CellForeColor), Prop("clshdng", rtf_prop_CellShading),
    Fixed("clvertalt", rtf_prop_CellVAlign, 0), Fixed("clvertalb", rtf_prop_CellVAlign, 1),
    Fixed("clvertalc", rtf_prop_CellVAlign, 2), Prop("cellx", rtf_prop_CellX),
    Prop("vazevedacbw", rtf_prop_EngineCellWidth), Prop("vazevedacbh", rtf_prop_EngineCellHeight),
    Prop("vazevedatbw", rtf_prop_EngineRowWidth), Prop("vazevedacbwtw", rtf_prop_EngineCellWidthTw),
    Prop("vazevedacbhtw", rtf_prop_EngineCellHeightTw), Prop("vazevedatbwtw", rtf_prop_EngineRowWidthTw)};
// std::to_array takes the length from the list, so a new entry needs no size here. The result is a
// std::array because, unlike a plain array, it can be passed to the sorting function and returned
// from it by value.
constexpr auto RVRTFUnsortedKeywords = std::to_array(RVRTFUnsortedKeywordList);

// std::string_view compares bytes as unsigned values, a prefix first: the ordinal order.
constexpr auto RVRTFSortKeywords(std::array<TRVRTFsymbol, RVRTFUnsortedKeywords.size()> table) {
  // Sorts the function's own copy, as the table is passed by value. The comparison looks at the
  // keyword alone and std::sort keeps no order among equals, so two entries with the same keyword
  // would land in an unspecified order; the assertion on strict order below rules that case out.
  std::sort(table.begin(), table.end(),
            [](const TRVRTFsymbol& a, const TRVRTFsymbol& b) { return a.Keyword < b.Keyword; });
  return table;
}

// Positions in this sorted table are the indices that FindKeyword returns, and the packed keys and
// first-byte ranges below are built from the same positions. Adding or removing a keyword shifts
// the entries after it, so an index has meaning only within one build.
constexpr auto RVRTFKeywords = RVRTFSortKeywords(RVRTFUnsortedKeywords);

// Comparing neighbours is enough, since the order is transitive. The test has to be strict: after
// sorting, a duplicate stands next to its twin, and "not less" is what reveals it.
constexpr bool RVRTFKeywordsStrictlyAscending() {
  for (size_t i = 1; i < RVRTFKeywords.size(); ++i)
    if (!(RVRTFKeywords[i - 1].Keyword < RVRTFKeywords[i].Keyword)) return false;
  return true;
}

// Counts the entries of one keyword type. It runs over the whole table on each call, which costs
// nothing at run time because its calls are in a static_assert.
constexpr size_t RVRTFCountKeywords(TRVRTFKeywordType kind) {
  size_t n = 0;
  for (const TRVRTFsymbol& s : RVRTFKeywords)
    if (s.Kwd == kind) ++n;
  return n;
}

// Adding or removing a keyword means changing this number and the count of its type below, which
// guards against an entry lost or made with the wrong maker.
static_assert(RVRTFKeywords.size() == 406);
// The sort already excludes a descending pair, so a repeated keyword is the one way this can fail,
// as the message says.
static_assert(RVRTFKeywordsStrictlyAscending(), "a keyword is listed twice");
// The five counts add up to the 406 entries asserted above (10 + 16 + 3 + 58 + 319), so no entry
// has a type other than these five.
static_assert(RVRTFCountKeywords(rtf_kwd_Char) == 10 && RVRTFCountKeywords(rtf_kwd_WideChar) == 16 &&
              RVRTFCountKeywords(rtf_kwd_Spec) == 3 && RVRTFCountKeywords(rtf_kwd_Dest) == 58 &&
              RVRTFCountKeywords(rtf_kwd_Prop) == 319);

// The bisection compares keywords as 24-byte big-endian numbers padded with zero bytes, in three
// 64-bit words: as no keyword holds a zero byte, that is the order of comparing the bytes, a prefix
// first. A word longer than 24 bytes or holding a zero byte is no keyword.
struct TRVRTFPackedKeyword {
  // Words[0] holds the first eight bytes with the first one in the highest position, so comparing
  // integers compares the earliest bytes first. "par" is 0x7061720000000000 followed by two zero
  // words.
  uint64_t Words[3];
};
// This is the three words of eight bytes above. The array size, this constant and the loop bound
// in RVRTFComparePacked have to change together. The longest keyword listed,
// "listoverridestartat", has 19 bytes.
constexpr size_t RVRTFPackedCapacity = 24;

// Packs s (at most RVRTFPackedCapacity bytes); False when s holds a zero byte.
constexpr bool RVRTFPack(std::string_view s, TRVRTFPackedKeyword& key) {
  // The bytes are or-ed in below, so the words must start at zero. FindKeyword passes a key it has
  // not initialised, and the zeros left behind the last byte are also the padding that puts a
  // prefix first.
  key = {{0, 0, 0}};
  // Collected over the whole loop instead of returning early, so the loop has no branch on the
  // data. When the result is False the key is filled all the same, but it must not be used: "b"
  // followed by a zero byte packs to the same words as "b" and would be taken for it.
  unsigned noZero = 1;
  for (size_t i = 0; i < s.size(); ++i) {
    // Plain char may be signed. Without this cast a byte of 0x80 or more would be widened with its
    // sign and set all the bits above it in the word.
    const auto b = static_cast<unsigned char>(s[i]);
    noZero &= b != 0;
    // Byte 0 is shifted by 56, byte 7 by 0, and byte 8 starts Words[1] at 56 again. The widening
    // to 64 bits must come before the shift, as an int is too narrow for it. A string over 24
    // bytes would index past Words[2], so callers check the length first.
    key.Words[i / 8] |= uint64_t(b) << (56 - 8 * (i % 8));
  }
  return noZero != 0;
}

constexpr int RVRTFComparePacked(const TRVRTFPackedKeyword& a, const TRVRTFPackedKeyword& b) {
  // The first word that differs decides. "listoverride" and "listoverridestartat" share "listover"
  // in word 0; in word 1 "ride" with zero padding is less than "ridestar", so the shorter keyword
  // comes first and the third word is not looked at.
  for (int i = 0; i < 3; ++i)
    if (a.Words[i] != b.Words[i]) return a.Words[i] < b.Words[i] ? -1 : 1;
  return 0;
}

// Entry i is the packed form of RVRTFKeywords[i], so a hit in this array is directly the index
// into the symbol table. The keys are computed at compile time, and a lookup has only its own word
// to pack.
constexpr auto RVRTFPackedKeywords = [] {
  std::array<TRVRTFPackedKeyword, RVRTFKeywords.size()> packed{};
  // The result of RVRTFPack is dropped here because RVRTFPackedOrderIsOrdinal tests it for each
  // keyword. A keyword too long for the key would write outside Words, which is an error in a
  // constant expression and stops the build.
  for (size_t i = 0; i < RVRTFKeywords.size(); ++i) RVRTFPack(RVRTFKeywords[i].Keyword, packed[i]);
  return packed;
}();

// Ties the packed keys to the table: if their order differed from the order the table was sorted
// in, the bisection would turn the wrong way and miss keywords that are present.
constexpr bool RVRTFPackedOrderIsOrdinal() {
  for (size_t i = 0; i < RVRTFKeywords.size(); ++i) {
    const std::string_view kw = RVRTFKeywords[i].Keyword;
    TRVRTFPackedKeyword key{};
    // The order of these tests matters, since the length has to be known to fit before RVRTFPack
    // runs. Refusing an empty keyword also protects the range table below, which reads the first
    // byte of each one.
    if (kw.empty() || kw.size() > RVRTFPackedCapacity || !RVRTFPack(kw, key)) return false;
    if (i > 0 && RVRTFComparePacked(RVRTFPackedKeywords[i - 1], RVRTFPackedKeywords[i]) >= 0) return false;
  }
  return true;
}
static_assert(RVRTFPackedOrderIsOrdinal());

// For each first byte, the entries [First, Last] that begin with it (First > Last for none): the
// bisection starts there, as no other entry can be equal to the word; that halves its time.
struct TRVRTFKeywordRange {
  // Sixteen bits are ample for indices up to 405 and keep the 256 ranges at one kilobyte.
  int16_t First, Last;
};
constexpr auto RVRTFFirstByteRanges = [] {
  std::array<TRVRTFKeywordRange, 256> ranges{};
  // The zeroes from the initialisation would read as a range holding entry 0, so each range is
  // first set to the empty form, First above Last.
  for (auto& r : ranges) r = {1, 0};
  for (size_t i = 0; i < RVRTFKeywords.size(); ++i) {
    // The table is sorted, so entries with the same first byte are adjacent and one pair of
    // indices describes them all. Seven keywords starting with control characters or punctuation
    // sort before the letters, so the five words beginning with "a", from "absnoovrlp" to
    // "author", get the range 7 to 11.
    TRVRTFKeywordRange& r = ranges[static_cast<unsigned char>(RVRTFKeywords[i].Keyword[0])];
    // First is set once, while the range is still empty; Last moves on with each further entry. A
    // byte with a single keyword, such as "~", ends with both equal.
    if (r.First > r.Last) r.First = static_cast<int16_t>(i);
    r.Last = static_cast<int16_t>(i);
  }
  return ranges;
}();

}  // namespace

// The span refers to a constant with static storage, so it stays valid for the whole run. Its
// order is the sorted one, and an index from FindKeyword applies to it directly.
std::span<const TRVRTFsymbol> RVRTFKeywordTable() { return RVRTFKeywords; }

// Returns the index of the entry equal to Keyword, or -1. The match is exact and respects case:
// "trwWidth" is found, "trwwidth" is not. It reads only constants and its own locals, so calls
// from several threads do not disturb each other.
Integer FindKeyword(std::string_view Keyword) {
  // Both tests guard what follows: the first byte is read just below, and RVRTFPack has room for
  // 24 bytes and does not check the length itself.
  if (Keyword.empty() || Keyword.size() > RVRTFPackedCapacity) return -1;
  TRVRTFPackedKeyword key;
  // The cast gives an index from 0 to 255, so input bytes of 0x80 and above are also looked up
  // within the array; they find an empty range, as no keyword starts with one.
  const TRVRTFKeywordRange range = RVRTFFirstByteRanges[static_cast<unsigned char>(Keyword[0])];
  // RVRTFPack stands first because it also fills the key. After this line the key is complete and
  // the range holds at least one entry, which the loop and the two tests after it rely on.
  if (!RVRTFPack(Keyword, key) || range.First > range.Last) return -1;
  // Bisection that narrows [low, high] to two neighbours, then tests both ends.
  Integer low = range.First;
  Integer high = range.Last;
  // The loop has to stop at neighbours: the bounds move to mid itself, so with a gap of 1 mid
  // would equal low and nothing would shrink. "ansi" starts with 7 and 11; entry 9, "af", is less,
  // so low becomes 9; entry 10, "ansicpg", is greater, so high becomes 10. Neither end equals the
  // word and the result is -1.
  while (high - low > 1) {
    // With a gap of at least 2, mid lies strictly between the bounds, so each pass narrows the
    // range. The sum is at most 810 and cannot overflow.
    const Integer mid = (low + high) / 2;
    const int cmp = RVRTFComparePacked(RVRTFPackedKeywords[mid], key);
    // A hit in the middle ends the search at once: "af" is entry 9, the first one tried between 7
    // and 11.
    if (cmp == 0) return mid;
    if (cmp < 0)
      low = mid;
    else
      high = mid;
  }
  // The starting bounds are not compared inside the loop, so the first and last keyword of a
  // range, such as "absnoovrlp" and "author", can be found only by these two tests.
  if (RVRTFComparePacked(RVRTFPackedKeywords[low], key) == 0) return low;
  // A range with one entry has both bounds equal, and the test of low has already settled it.
  if (high != low && RVRTFComparePacked(RVRTFPackedKeywords[high], key) == 0) return high;
  return -1;
}
