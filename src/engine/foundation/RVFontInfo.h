// Text styles: the character formatting of text items (font, size, colours, hyperlink look,
// underline kind, scripts, spacing, protection, export options), the style sheet's collection of
// them with its find operations, and the property set that selects text-style properties for
// equality, copying, storing and style templates.
#pragma once

#include <climits>

#include "GraphicsNames.h"
#include "RVFuncs.h"
#include "RVStyleInfos.h"

class TCanvas;
class TControl;
class TCustomIniFile;
class TCustomRVRTFTables;
class TFont;
class TRVGraphicInterface;
class TRVIntegerList;
class TRVStyle;
class TStream;
struct LOGFONTW;

enum TRVUnderlineType {
  rvutNormal, rvutThick, rvutDouble, rvutDotted, rvutThickDotted, rvutDashed, rvutThickDashed,
  rvutLongDashed, rvutThickLongDashed, rvutDashDotted, rvutThickDashDotted, rvutDashDotDotted,
  rvutThickDashDotDotted
};
enum TRVHoverEffect { rvheUnderline };
using TRVHoverEffects = TSet<TRVHoverEffect>;
enum TRVFontStyle { rvfsOverline, rvfsAllCaps };
using TRVFontStyles = TSet<TRVFontStyle>;
enum TRVProtectOption {
  rvprStyleProtect, rvprStyleSplitProtect, rvprModifyProtect, rvprDeleteProtect, rvprConcateProtect,
  rvprRVFInsertProtect, rvprDoNotAutoSwitch, rvprParaStartProtect, rvprSticking, rvprSticking2,
  rvprSticking3, rvprStickToTop, rvprStickToBottom
};
using TRVProtectOptions = TSet<TRVProtectOption>;
enum TRVTextOption { rvteoHTMLCode, rvteoRTFCode, rvteoDocXCode, rvteoDocXInRunCode, rvteoHidden };
using TRVTextOptions = TSet<TRVTextOption>;
enum TRVSubSuperScriptType { rvsssNormal, rvsssSubscript, rvsssSuperScript };

enum TRVFontInfoProperty {
  rvfiFontName, rvfiSize, rvfiCharset, rvfiUnicode, rvfiBold, rvfiItalic, rvfiUnderline, rvfiStrikeout,
  rvfiOverline, rvfiAllCaps, rvfiSubSuperScriptType, rvfiVShift, rvfiColor, rvfiBackColor, rvfiJump,
  rvfiHoverBackColor, rvfiHoverColor, rvfiHoverUnderline, rvfiJumpCursor, rvfiNextStyleNo, rvfiProtection,
  rvfiCharScale, rvfiBaseStyleNo, rvfiBiDiMode, rvfiCharSpacing, rvfiHTMLCode, rvfiRTFCode, rvfiDocXCode,
  rvfiHidden, rvfiUnderlineType, rvfiUnderlineColor, rvfiHoverUnderlineColor, rvfiEmptyWidth, rvfiCustom,
  rvfiCustom2, rvfiCustom3, rvfiCustom4, rvfiCustom5
};
using TRVFontInfoProperties = TSet<TRVFontInfoProperty>;
// Every member: what find-or-add of the style sheet and the INI frame use.
extern const TRVFontInfoProperties RVAllFontInfoProperties;

// How a run of text is being drawn.
enum TRVTextDrawState {
  rvtsSelected, rvtsHover, rvtsItemStart, rvtsItemEnd, rvtsDrawItemStart, rvtsDrawItemEnd, rvtsControlFocused,
  rvtsSpecialCharacters, rvtstControlDisabled
};
using TRVTextDrawStates = TSet<TRVTextDrawState>;
// What a colour event is asked to set.
enum TRVColoredPart { rvcpBack, rvcpText };
using TRVColoredParts = TSet<TRVColoredPart>;
enum TRVPageBreakType { rvpbSoftPageBreak, rvpbPageBreak };
// A precomputed height of a sub- or superscript font.
struct TRVExtraFontInfo {
  Integer ScriptHeight = 0;
};

// Which kinds of special character are drawn while special characters are shown (one byte,
// bits in this order): spaces as a middle dot, non-breaking spaces as a degree sign, the arrow
// over tabs, paragraph-end and line-break marks, soft hyphens, the marks of paragraph
// attributes beside the paragraph mark, placeholders in their active look, and the lines that
// join floating objects to their anchors.
enum TRVShownSpecialCharacter {
  rvsscSpace,
  rvsscNBSP,
  rvsscTab,
  rvsscParagraphMark,
  rvsscSoftHyphen,
  rvsscParagraphAttributes,
  rvsscPlaceholder,
  rvsscFloatingLine
};
using TRVShownSpecialCharacters = TSet<TRVShownSpecialCharacter>;
// Process-wide switches, read at the moment of use.
extern TRVShownSpecialCharacters RVShownSpecialCharacters;  // all eight kinds
extern bool RVForceBiDiOnRefCanvas;                    // false

// Draws an underline of the kind in Color from Left to Right (nothing when they are equal),
// centred on Y; a thickness of 0 counts as 1 and thick kinds double it.
void RVDrawUnderline(TCanvas* Canvas, TRVUnderlineType UnderlineType, TColor Color, TRVGraphicInterface* GraphicInterface,
                     Integer Thickness, Integer Y, Integer Right, Integer Left);
// The dotted mark under hidden text, one pixel thick.
void RVDrawHiddenUnderline(TCanvas* Canvas, TColor Color, Integer Left, Integer Right, Integer Y,
                           TRVGraphicInterface* GraphicInterface);

RV_ENUM_NAMES(TRVUnderlineType, "rvutNormal", "rvutThick", "rvutDouble", "rvutDotted", "rvutThickDotted",
              "rvutDashed", "rvutThickDashed", "rvutLongDashed", "rvutThickLongDashed", "rvutDashDotted",
              "rvutThickDashDotted", "rvutDashDotDotted", "rvutThickDashDotDotted")
RV_ENUM_NAMES(TRVHoverEffect, "rvheUnderline")
RV_ENUM_NAMES(TRVFontStyle, "rvfsOverline", "rvfsAllCaps")
RV_ENUM_NAMES(TRVProtectOption, "rvprStyleProtect", "rvprStyleSplitProtect", "rvprModifyProtect",
              "rvprDeleteProtect", "rvprConcateProtect", "rvprRVFInsertProtect", "rvprDoNotAutoSwitch",
              "rvprParaStartProtect", "rvprSticking", "rvprSticking2", "rvprSticking3", "rvprStickToTop",
              "rvprStickToBottom")
RV_ENUM_NAMES(TRVTextOption, "rvteoHTMLCode", "rvteoRTFCode", "rvteoDocXCode", "rvteoDocXInRunCode", "rvteoHidden")
RV_ENUM_NAMES(TRVSubSuperScriptType, "rvsssNormal", "rvsssSubscript", "rvsssSuperScript")
RV_ENUM_NAMES(TRVFontInfoProperty, "rvfiFontName", "rvfiSize", "rvfiCharset", "rvfiUnicode", "rvfiBold",
              "rvfiItalic", "rvfiUnderline", "rvfiStrikeout", "rvfiOverline", "rvfiAllCaps",
              "rvfiSubSuperScriptType", "rvfiVShift", "rvfiColor", "rvfiBackColor", "rvfiJump",
              "rvfiHoverBackColor", "rvfiHoverColor", "rvfiHoverUnderline", "rvfiJumpCursor", "rvfiNextStyleNo",
              "rvfiProtection", "rvfiCharScale", "rvfiBaseStyleNo", "rvfiBiDiMode", "rvfiCharSpacing",
              "rvfiHTMLCode", "rvfiRTFCode", "rvfiDocXCode", "rvfiHidden", "rvfiUnderlineType",
              "rvfiUnderlineColor", "rvfiHoverUnderlineColor", "rvfiEmptyWidth", "rvfiCustom", "rvfiCustom2",
              "rvfiCustom3", "rvfiCustom4", "rvfiCustom5")

// All formatting properties of a text style; also the text part of style templates.
class TCustomRVFontInfo : public TCustomFontOrParaRVInfo {
  RV_DECLARE_CLASS(TCustomRVFontInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TCustomRVFontInfo(TCollection* ACollection);
  // From a text style: every property, then the inherited ones; other sources raise the
  // platform's conversion error.
  void Assign(TPersistent* Source) override;
  // From a platform font: name, size, colour, style and charset only.
  void Assign(const TFont* Source);
  // To a platform font: name, size in points, colour, style and charset; any other destination
  // goes to the inherited assignment, which raises. (One override, so that a font's own Assign
  // from a text style reaches it too.)
  void AssignTo(TPersistent* Dest) override;
  UnicodeString GetDefaultStyleName() const override;
  void DefineProperties(TFiler& Filer) override;

  void Reset() override;
  void ResetMainProperties();
  void ResetHoverProperties();
  // Copies each property whose member is in Props.
  void AssignSelectedProperties(const TCustomRVFontInfo* Source, TRVFontInfoProperties Props);
  // Every property whose member is not in IgnoreList is equal (font names without regard to
  // case); text styles add their own fields.
  virtual bool IsEqual(const TCustomRVFontInfo* Value, TRVFontInfoProperties IgnoreList) const;
  bool IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const override;
  // A hash of the font name without regard to case (LowerFontName as AnsiLowerCase gives it),
  // the size, charset, colour and background colour: what IsEqual, IsSimpleEqual and the RTF
  // import's search for an equal style always compare. Styles they take for equal share it.
  static size_t EqualityHash(const UnicodeString& LowerFontName, Integer SizeDouble, TFontCharset Charset,
                             TColor Color, TColor BackColor);
  size_t EqualityHash() const;
  bool MergeHash(size_t& Hash) const override;
  Integer SimilarityValue(const TCustomRVInfo* Value) const override;
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits) override;
  // The members of PossibleProps whose properties differ from Source's, respectively from the
  // defaults of a new style.
  virtual TRVFontInfoProperties CalculateModifiedProperties(const TCustomRVFontInfo* Source,
                                                            TRVFontInfoProperties PossibleProps) const;
  virtual TRVFontInfoProperties CalculateModifiedProperties2(TRVFontInfoProperties PossibleProps) const;
  // The symbol charset, or one of the symbol fonts.
  bool IsSymbolCharset() const;

  // ---- applying to a canvas ----------------------------------------------------------------
  // Selects the style's font into Canvas: its height from SizeDouble at the formatting canvas's
  // resolution (ToFormatCanvas), at the collection's PixelsPerInch (CanUseCustomPPI), else at the
  // canvas font's; a scaled style through a logical font of the scaled width; a sub- or
  // superscript style at its script height unless IgnoreSubSuperScript. Then ApplyBiDiMode.
  void Apply(TCanvas* Canvas, TRVBiDiMode DefBiDiMode, bool CanUseCustomPPI, bool CanUseFontQuality,
             const TRVExtraFontInfo* ExtraFontInfo, bool IgnoreSubSuperScript, bool ToFormatCanvas,
             bool UseVerticalFont, const TRVScreenAndDevice* PSaD, TRVStyle* RVStyle, Integer PixelsPerInch) const;
  // The character spacing and the baseline alignment, right-to-left reading when the style's
  // direction (or DefBiDiMode for an unspecified one) is right to left.
  void ApplyBiDiMode(TCanvas* Canvas, TRVBiDiMode DefBiDiMode, bool ToFormatCanvas, const TRVScreenAndDevice* PSaD,
                     TRVStyle* RVStyle, Integer PixelsPerInch) const;
  void AssignToLogFont(LOGFONTW& LogFont, TCanvas* Canvas, bool CanUseCustomPPI, bool CanUseFontQuality,
                       bool ExcludeUnderline, bool ToFormatCanvas, TRVStyle* RVStyle) const;
  // The font colour and the brush of a draw state (text first); each alone.
  void ApplyColor(TCanvas* Canvas, TRVStyle* RVStyle, TRVTextDrawStates DrawState, bool Printing,
                  TRVColorMode ColorMode, TControl* AControl) const;
  void ApplyTextColor(TCanvas* Canvas, TRVStyle* RVStyle, TRVTextDrawStates DrawState, bool Printing,
                      TRVColorMode ColorMode, TControl* AControl) const;
  void ApplyBackColor(TCanvas* Canvas, TRVStyle* RVStyle, TRVTextDrawStates DrawState, bool Printing,
                      TRVColorMode ColorMode, TControl* AControl) const;
  // The height of this style's sub- or superscript font on a canvas holding its full-size font.
  Integer GetScriptHeight(TCanvas* Canvas, TRVGraphicInterface* GraphicInterface) const;

  // INI keys: fs is the key format with one "%s" that the key word replaces. Only the members in
  // Properties are written, each only when it differs from its default (the key set is shared
  // by the style sheet's INI form and by style-template files).
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) override;
  virtual void SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                           TRVFontInfoProperties Properties);
  // Every property but the hyperlink ones, a missing key giving the default; DefName is the
  // style name when "StyleName" is missing.
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                   const UnicodeString& DefName) override;
  // LoadFromINI with the default name "Font Style"; text styles add the hyperlink keys.
  virtual void LoadFromINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                             bool JumpByDefault, TCursor DefJumpCursor);

  // The RTF character formatting of the style (without the font number, which is the caller's).
  // Colours are numbered by RTFTables. With InheritedStyle the default size is left out.
  // StyleToFont is not used.
  void SaveRTFToStream(TStream* Stream, const TRVIntegerList* StyleToFont, TCustomRVRTFTables* RTFTables,
                       const TRVStyleUnitsConverter* RVStyle, bool InheritedStyle) const;
  // The WordprocessingML run properties of the members in Properties.
  TRVAnsiString GetOOXMLStr(const TRVStyleUnitsConverter* RVStyle, TRVFontInfoProperties Properties) const;
  // The CSS declarations of the style, each Indent + text (+ CR LF when Multiline); with a
  // BaseStyle only what differs from it. Jump: the style is a hyperlink, whose decoration is
  // always stated.
  void SaveCSSToStream(TStream* Stream, const TCustomRVFontInfo* BaseStyle, bool Multiline, bool UTF8, bool Jump,
                       const TRVAnsiString& Indent) const;
  // The CSS text-decoration value ("none" when nothing), normally or while the mouse hovers.
  TRVAnsiString GetCSSTextDecoration(bool Hover) const;
  // "border-bottom: ..." for underlines that text-decoration cannot show (kinds, colours), or
  // empty.
  TRVAnsiString GetCSSBottomBorder(bool Hover) const;

  TRVBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TRVBiDiMode v) { FBiDiMode = v; }
  TCursor JumpCursor() const { return FJumpCursor; }
  void SetJumpCursor(TCursor v) { FJumpCursor = v; }
  const TFontName& FontName() const { return FFontName; }
  void SetFontName(const TFontName& v) { FFontName = v; }
  Integer SizeDouble() const { return FSizeDouble; }
  void SetSizeDouble(Integer v) { FSizeDouble = v; }
  // Points: half points div 2.
  Integer Size() const { return FSizeDouble / 2; }
  // A size from a damaged file is held where its double still fits, never wrapped.
  void SetSize(Integer v) { FSizeDouble = 2 * (v < INT32_MIN / 2 ? INT32_MIN / 2 : v > INT32_MAX / 2 ? INT32_MAX / 2 : v); }
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor v) { FBackColor = v; }
  TColor HoverColor() const { return FHoverColor; }
  void SetHoverColor(TColor v) { FHoverColor = v; }
  TColor HoverBackColor() const { return FHoverBackColor; }
  void SetHoverBackColor(TColor v) { FHoverBackColor = v; }
  TColor UnderlineColor() const { return FUnderlineColor; }
  void SetUnderlineColor(TColor v) { FUnderlineColor = v; }
  TColor HoverUnderlineColor() const { return FHoverUnderlineColor; }
  void SetHoverUnderlineColor(TColor v) { FHoverUnderlineColor = v; }
  TRVUnderlineType UnderlineType() const { return FUnderlineType; }
  void SetUnderlineType(TRVUnderlineType v) { FUnderlineType = v; }
  TRVHoverEffects HoverEffects() const { return FHoverEffects; }
  void SetHoverEffects(TRVHoverEffects v) { FHoverEffects = v; }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v) { FStyle = v; }
  TRVFontStyles StyleEx() const { return FStyleEx; }
  void SetStyleEx(TRVFontStyles v) { FStyleEx = v; }
  Integer VShift() const { return FVShift; }
  void SetVShift(Integer v) { FVShift = v; }
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset v) { FCharset = v; }
  TRVProtectOptions Protection() const { return FProtection; }
  void SetProtection(TRVProtectOptions v) { FProtection = v; }
  TRVTextOptions Options() const { return FOptions; }
  void SetOptions(TRVTextOptions v) { FOptions = v; }
  Integer CharScale() const { return FCharScale; }
  void SetCharScale(Integer v) { FCharScale = v; }
  TRVStyleLength CharSpacing() const { return FCharSpacing; }
  void SetCharSpacing(TRVStyleLength v) { FCharSpacing = v; }
  TRVStyleLength EmptyWidth() const { return FEmptyWidth; }
  void SetEmptyWidth(TRVStyleLength v) { FEmptyWidth = v; }
  TRVSubSuperScriptType SubSuperScriptType() const { return FSubSuperScriptType; }
  void SetSubSuperScriptType(TRVSubSuperScriptType v) { FSubSuperScriptType = v; }
  TRVStyleTemplateId ParaStyleTemplateId() const { return FParaStyleTemplateId; }
  void SetParaStyleTemplateId(TRVStyleTemplateId v) { FParaStyleTemplateId = v; }
  // Template references are not streamed by a sheet that ignores style templates.
  bool StoreParaStyleTemplateId() const { return StyleTemplatesKept(); }

  // Streaming: an even size is stored as "Size" in points, an odd one as "SizeDouble".
  bool StoreSize() const { return FSizeDouble % 2 == 0; }
  bool StoreSizeDouble() const { return FSizeDouble % 2 != 0; }

 protected:
  // Whether the property that the member selects is equal in both styles (font names compared
  // with sameName); members that select nothing at this level count as equal.
  bool PropertyEqual(const TCustomRVFontInfo* Value, TRVFontInfoProperty Prop, bool asciiCaseOnly) const;
  // The members of PossibleProps that differ between this style and Other.
  TRVFontInfoProperties DifferingProperties(const TCustomRVFontInfo* Other, TRVFontInfoProperties PossibleProps) const;
  // Reads the old property "SingleSymbols": true protects the style and keeps the keyboard
  // layout from switching.
  void ReadSingleSymbols(TReader& Reader);

  TRVBiDiMode FBiDiMode = rvbdUnspecified;
  TCursor FJumpCursor = 101;
  TFontName FFontName = u"Arial";
  Integer FSizeDouble = 20;
  TColor FColor = clWindowText;
  TColor FBackColor = clNone, FHoverColor = clNone, FHoverBackColor = clNone, FUnderlineColor = clNone,
         FHoverUnderlineColor = clNone;
  TRVUnderlineType FUnderlineType = rvutNormal;
  TRVHoverEffects FHoverEffects;
  TFontStyles FStyle;
  TRVFontStyles FStyleEx;
  Integer FVShift = 0;
  TFontCharset FCharset = 1;
  TRVProtectOptions FProtection;
  TRVTextOptions FOptions;
  Integer FCharScale = 100;
  TRVStyleLength FCharSpacing = 0;
  TRVStyleLength FEmptyWidth = 0;
  TRVSubSuperScriptType FSubSuperScriptType = rvsssNormal;
  TRVStyleTemplateId FParaStyleTemplateId = -1;
};

// A text style of the style sheet: adds the hyperlink flag, the next style and the properties in
// which the style departs from its style templates.
class TFontInfo : public TCustomRVFontInfo {
  RV_DECLARE_CLASS(TFontInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TFontInfo(TCollection* ACollection);
  using TCustomRVFontInfo::Assign;
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;
  void Reset() override;
  bool IsEqual(const TCustomRVFontInfo* Value, TRVFontInfoProperties IgnoreList) const override;
  bool IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const override;
  bool IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const override;
  // EqualityHash with the style's template and paragraph template, which IsEqual and
  // IsSimpleEqual of two text styles compare too: the text styles of a document with many
  // templates differ in little else (each paragraph template gives its text a style of its own).
  size_t TemplateEqualityHash() const;
  bool MergeHash(size_t& Hash) const override;
  Integer SimilarityValue(const TCustomRVInfo* Value) const override;
  void FixReferencesAfterMerge(const TRVIntegerList* Mapping, const TRVIntegerList* TextStyleMapping) override;
  Integer MergeNextStyle() const override { return FNextStyleNo; }
  TRVFontInfoProperties CalculateModifiedProperties(const TCustomRVFontInfo* Source,
                                                    TRVFontInfoProperties PossibleProps) const override;
  TRVFontInfoProperties CalculateModifiedProperties2(TRVFontInfoProperties PossibleProps) const override;
  using TCustomRVFontInfo::SaveToINI;
  // Adds "Jump" (always), "NextStyleNo" and "Unicode".
  void SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                   TRVFontInfoProperties Properties) override;
  // Adds "NextStyleNo" and the hyperlink: without a "Jump" key the style is a hyperlink when
  // JumpByDefault, with DefJumpCursor; with it, "JumpCursor" is read too. "Jump" is then written
  // back as read.
  void LoadFromINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs, bool JumpByDefault,
                     TCursor DefJumpCursor) override;
  void IncludeModifiedProperties(const TCustomRVFontInfo* Source, TRVFontInfoProperties PossibleProps);
  void IncludeModifiedProperties2(TRVFontInfoProperties PossibleProps);

  // Draws the run s of this style: the text (by glyph positions where the line is justified,
  // printed or measured on RefCanvas), the special-character marks, the blank at its left, the
  // underline drawn by hand, the overline. Left/Top/Width/Height give the run's rectangle,
  // BaseLine its baseline, TextWidth the measured width of s.
  void Draw(const UnicodeString& s, TCanvas* Canvas, Integer ThisStyleNo, Integer SpaceAtLeft, Integer Left,
            Integer Top, Integer Width, Integer Height, Integer BaseLine, Integer TextWidth, Integer SpaceCount,
            TRVStyle* RVStyle, TRVTextDrawStates DrawState, bool Printing, bool PreviewCorrection, bool ForMetafile,
            TRVColorMode ColorMode, TRVBiDiMode DefBiDiMode, TCanvas* RefCanvas,
            TRVGraphicInterface* GraphicInterface, Integer LeftNoExpIndex, Integer RightNoExpIndex,
            const TRVScreenAndDevice* PSaD, TControl* AControl) const;

  // Whether text of this style, when not selected, draws nothing but its glyphs on its
  // baseline: no background, no lines under, over or through it, no hover effects (not a
  // link), not raised, lowered or scaled. Such text leaves pixels only where its glyphs' ink
  // reaches.
  bool DrawsGlyphsOnly() const {
    return FBackColor == clNone && !FJump && !FStyle.Contains(fsUnderline) && !FStyle.Contains(fsStrikeOut) &&
           !FStyleEx.Contains(rvfsOverline) && !FOptions.Contains(rvteoHidden) &&
           FSubSuperScriptType == rvsssNormal && FVShift == 0 && FCharScale == 100;
  }
  // All text is UTF-16: always true.
  bool Unicode() const { return FUnicode; }
  bool Jump() const { return FJump; }
  void SetJump(bool v) { FJump = v; }
  Integer NextStyleNo() const { return FNextStyleNo; }
  void SetNextStyleNo(Integer v) { FNextStyleNo = v; }
  TRVFontInfoProperties ModifiedProperties() const { return FModifiedProperties; }
  void SetModifiedProperties(TRVFontInfoProperties v) { FModifiedProperties = v; }

 protected:
  void ReadModifiedProps(TReader& Reader);
  void WriteModifiedProps(TWriter& Writer);

  bool FUnicode = true;
  bool FJump = false;
  Integer FNextStyleNo = -1;
  TRVFontInfoProperties FModifiedProperties;
};

// The style that the collection returns for an index outside it; it stands in for a sheet
// without being in any collection.
class TErrFontInfo : public TFontInfo {
  RV_DECLARE_CLASS(TErrFontInfo)
 public:
  explicit TErrFontInfo(TRVStyleSheetBase* RVStyle);
  TRVStyleSheetBase* GetStyleSheet() const override { return FSheet; }

 private:
  TRVStyleSheetBase* FSheet;
};

// The text styles of a style sheet.
class TFontInfos : public TCustomRVInfos {
  RV_DECLARE_CLASS(TFontInfos)
 public:
  TFontInfos(TClass AItemClass, TPersistent* AOwner);
  ~TFontInfos() override;
  TFontInfo* Add();
  TFontInfo* AddFont(const TFontName& Name, Integer Size, TColor Color, TColor BackColor, TFontStyles Style);
  TFontInfo* AddFontEx(const TFontName& Name, Integer Size, TColor Color, TColor BackColor, TFontStyles Style,
                       TFontCharset Charset);
  // The style at Index; the error style for an index outside the collection (never an error).
  TFontInfo* GetItem(Integer Index) const;
  TFontInfo* operator[](Integer Index) const { return GetItem(Index); }
  // Assigns Value into the style at Index (the list-index error outside the collection).
  void SetItem(Integer Index, TFontInfo* Value);
  // White text on red, a copy of style 0 made at first use.
  TFontInfo* InvalidItem() const;
  // Whether the error style has been made (a sheet converting its units converts it too).
  bool InvalidItemMade() const { return FInvalidItem != nullptr; }
  void SetInvalidItem(TFontInfo* Value);
  // A resolution that styles may use when applied (0: none).
  Integer PixelsPerInch = 0;

  // BaseStyle when Style equals it in the properties of Mask, else the lowest other such index,
  // else -1.
  Integer FindSuchStyle(Integer BaseStyle, const TFontInfo* Style, TRVFontInfoProperties Mask) const;
  // FindSuchStyle, else a non-standard copy of Style appended.
  Integer FindSuchStyleEx(Integer BaseStyle, const TFontInfo* Style, TRVFontInfoProperties Mask);
  // A non-standard copy of Style, appended.
  TFontInfo* AddCopy(const TFontInfo* Style);
  // A style like BaseStyle but with the one attribute given.
  Integer FindStyleWithCharset(Integer BaseStyle, TFontCharset Charset) const;
  Integer FindStyleWithFontStyle(Integer BaseStyle, TFontStyles Value, TFontStyles Mask) const;
  Integer FindStyleWithFontSize(Integer BaseStyle, Integer Size) const;
  Integer FindStyleWithColor(Integer BaseStyle, TColor Color, TColor BackColor) const;
  Integer FindStyleWithFontName(Integer BaseStyle, const TFontName& FontName) const;
  Integer FindStyleWithFont(Integer BaseStyle, const TFont* Font) const;
  // "FontsCount" (always) and each style with the key format "Font%s" + its index.
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section) const;
  // Replaces the styles with "FontsCount" of them (6 when missing); styles 4 and 5 are
  // hyperlinks unless their keys say otherwise.
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, TCursor DefJumpCursor);

 protected:
  bool AreStylesEqual(const TCustomRVInfo* A, const TCustomRVInfo* B) const override;
  // Hyperlink styles map to hyperlink styles, and others to others, while there are any.
  Integer FindMostSimilar(const TCustomRVInfo* S) const override;
  // BaseStyle when it has the attribute, else the lowest other index whose style has it and
  // equals BaseStyle outside Ignore.
  Integer FindStyleWithAttribute(Integer BaseStyle, TRVFontInfoProperties Ignore,
                                 const std::function<bool(const TFontInfo*)>& has) const;

 private:
  mutable std::unique_ptr<TErrFontInfo> FInvalidItem;
};
